#pragma once

#include <memory>
#include <string>

#include "platform/Audio.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace platform {

// One sound on its own mixer channel, or one long sound streamed from its file.
class AudioPlayer {
public:
    // How a sound is kept: decoded whole, or read from its file a little at a time as it plays, on the mixer's
    // one music stream (for a long loop: a minute of sound decoded whole is megabytes). A streamed sound answers
    // as any other: its volume, pause, loops and length.
    enum class Keeping { whole, streamed };
    // Null when the file is missing or cannot be decoded. While the device waits for the first frame
    // (Audio::deferInit) only the file's kind is checked; it is decoded when the device opens.
    static std::shared_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path,
                                                                 Keeping keeping = Keeping::whole);
    // Why the last createWithContentsOfFile gave null, in the decoder's words.
    static std::string lastError();
    ~AudioPlayer();

    bool prepareToPlay();
    bool play();  // does nothing while already playing
    void stop();
    void setVolume(float volume);  // 0 to 1
    float volume() const { return volume_; }
    void setNumberOfLoops(int loops);  // −1 repeats without end
    int numberOfLoops() const { return loops_; }
    bool isPlaying() const;
    double duration() const { return duration_; }
    const std::string& path() const { return path_; }

    // How often play() started the sound, and the volume it started at last (tests listen this way).
    int playCount() const { return playCount_; }
    float lastPlayVolume() const { return lastPlayVolume_; }

    // Decodes the file of a player made while the device waited (Audio::deferInit); nothing for any other.
    void decodeNow();

    bool isStreamed() const { return streamed_; }

    // Takes over a decoded sound, or an opened stream.
    AudioPlayer(std::string path, Mix_Chunk* chunk, double duration);
    AudioPlayer(std::string path, Mix_Music* music, double duration);

private:
    std::string path_;
    Mix_Chunk* chunk_ = nullptr;
    Mix_Music* music_ = nullptr;
    bool streamed_ = false;
    int channel_ = -1;
    double duration_ = 0;
    float volume_ = 1;
    int loops_ = 0;
    int playCount_ = 0;
    float lastPlayVolume_ = 0;
    bool playing_ = false;  // for the silent case, where no channel plays
    double startedAt_ = 0;
    bool waiting_ = false;  // made while the device waited, decoded once it opens
    bool loaded() const { return chunk_ || music_; }
    int mixerVolume() const;
};

}  // namespace platform
