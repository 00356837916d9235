#pragma once

#include <memory>
#include <string>

#include "platform/Audio.h"

struct Mix_Chunk;

namespace platform {

// One sound on its own mixer channel.
class AudioPlayer {
public:
    // Null when the file is missing or cannot be decoded. While the device waits for the first frame
    // (Audio::deferInit) only the file's kind is checked; it is decoded when the device opens.
    static std::shared_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path);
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

    // Takes over a decoded sound.
    AudioPlayer(std::string path, Mix_Chunk* chunk, double duration);

private:
    std::string path_;
    Mix_Chunk* chunk_ = nullptr;
    int channel_ = -1;
    double duration_ = 0;
    float volume_ = 1;
    int loops_ = 0;
    int playCount_ = 0;
    float lastPlayVolume_ = 0;
    bool playing_ = false;  // for the silent case, where no channel plays
    double startedAt_ = 0;
    bool waiting_ = false;  // made while the device waited, decoded once it opens
};

}  // namespace platform
