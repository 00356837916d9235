#include "platform/AudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/Log.h"
#include "platform/RunLoop.h"
#include "platform/internal/Mixer.h"

namespace platform {

namespace {

std::string& loadError() {
    static std::string error;
    return error;
}

// Whether an AIFF file holds every byte its chunks claim. SDL_mixer reads a truncated AIFF into a buffer of
// the claimed size and, when the data runs out, fails without freeing it; a file cut short is caught here
// instead, before it reaches the decoder. Files of other kinds pass, for the decoder to judge.
bool aiffIsWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char form[12];
    if (!in.read(form, sizeof form) || std::memcmp(form, "FORM", 4) != 0 ||
        (std::memcmp(form + 8, "AIFF", 4) != 0 && std::memcmp(form + 8, "AIFC", 4) != 0))
        return true;
    in.seekg(0, std::ios::end);
    const unsigned long long size = static_cast<unsigned long long>(in.tellg());
    unsigned long long at = 12;
    while (at + 8 <= size) {
        unsigned char header[8];
        in.seekg(static_cast<std::streamoff>(at));
        if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
        const unsigned long long length = (static_cast<unsigned long long>(header[4]) << 24) |
                                          (static_cast<unsigned long long>(header[5]) << 16) |
                                          (static_cast<unsigned long long>(header[6]) << 8) | header[7];
        // Chunks are padded to an even length.
        at += 8 + length + (length & 1);
        if (at > size + (length & 1)) return false;
    }
    return true;
}

constexpr const char* kCutShort = "the file is cut short: it holds less sound than it says";

// Whether a sound file may be handed to SDL_mixer at all: there is a decoder, and the file holds what it says.
bool loadable(const std::string& path) {
    if (!mixer::ensureDecoder()) {
        loadError() = "no sound device could be opened";
        return false;
    }
    if (!aiffIsWhole(path)) {
        loadError() = kCutShort;
        return false;
    }
    return true;
}

Mix_Chunk* decode(const std::string& path, double& duration) {
    if (!loadable(path)) return nullptr;
    // The stream is closed here, not by SDL_mixer: it leaves it open when the file is not a sound it knows.
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) {
        loadError() = SDL_GetError();
        return nullptr;
    }
    Mix_Chunk* chunk = Mix_LoadWAV_RW(file, 0);
    if (!chunk) loadError() = Mix_GetError();
    SDL_RWclose(file);
    if (!chunk) return nullptr;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    duration = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
        double bytesPerFrame = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        duration = chunk->alen / bytesPerFrame / frequency;
    }
    return chunk;
}

// Opens the file to be streamed as it plays: only its header is read now.
Mix_Music* openStream(const std::string& path, double& duration) {
    if (!loadable(path)) return nullptr;
    Mix_Music* music = Mix_LoadMUS(path.c_str());
    if (!music) {
        loadError() = Mix_GetError();
        return nullptr;
    }
    duration = std::max(0.0, Mix_MusicDuration(music));
    return music;
}

// Whether the file starts as a sound file the game ships (AIFF, WAVE or Ogg) does.
bool soundFileKind(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char head[12] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (got < 12) return false;
    return (std::memcmp(head, "FORM", 4) == 0 && (std::memcmp(head + 8, "AIFF", 4) == 0 || std::memcmp(head + 8, "AIFC", 4) == 0)) ||
           (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) || std::memcmp(head, "OggS", 4) == 0;
}

}  // namespace

std::string AudioPlayer::lastError() { return loadError(); }

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path, Keeping keeping) {
    const bool streamed = keeping == Keeping::streamed;
    // Game code under test makes players without starting the program: it gets the silent path by itself.
    if (!mixer::isInitialised()) Audio::init(true);
    if (mixer::isDeferred()) {
        // The file must at least be one of the kinds the mixer reads, and whole; it is decoded when the device
        // opens.
        if (!soundFileKind(path)) {
            loadError() = "not a sound file of a kind the game reads (AIFF, WAVE or Ogg)";
            return nullptr;
        }
        if (!aiffIsWhole(path)) {
            loadError() = kCutShort;
            return nullptr;
        }
        auto player = streamed ? std::make_shared<AudioPlayer>(path, static_cast<Mix_Music*>(nullptr), 0)
                               : std::make_shared<AudioPlayer>(path, static_cast<Mix_Chunk*>(nullptr), 0);
        player->waiting_ = true;
        mixer::addDeferred(player);
        return player;
    }
    if (!mixer::isOpen()) {
        loadError() = "no sound device could be opened";
        return nullptr;
    }
    double duration = 0;
    if (streamed) {
        Mix_Music* music = openStream(path, duration);
        if (!music) return nullptr;
        return std::make_shared<AudioPlayer>(path, music, duration);
    }
    Mix_Chunk* chunk = decode(path, duration);
    if (!chunk) return nullptr;
    return std::make_shared<AudioPlayer>(path, chunk, duration);
}

void AudioPlayer::decodeNow() {
    if (!waiting_) return;
    waiting_ = false;
    if (!mixer::isOpen()) return;
    if (streamed_) music_ = openStream(path_, duration_);
    else chunk_ = decode(path_, duration_);
    // A sound decoded after the start says itself what is wrong with it, as one decoded at once does through
    // its caller; it stays silent.
    if (!loaded()) log("sound cannot be decoded: %@ (%@)", path_, loadError());
}

AudioPlayer::AudioPlayer(std::string path, Mix_Chunk* chunk, double duration)
    : path_(std::move(path)), chunk_(chunk), channel_(mixer::takeChannel()), duration_(duration) {}

AudioPlayer::AudioPlayer(std::string path, Mix_Music* music, double duration)
    : path_(std::move(path)), music_(music), streamed_(true), duration_(duration) {}

AudioPlayer::~AudioPlayer() {
    if (streamed_) {
        if (mixer::musicOwner() == this) {
            if (mixer::deviceOpen()) Mix_HaltMusic();
            mixer::setMusicOwner(nullptr);
        }
        if (music_) Mix_FreeMusic(music_);
        return;
    }
    if (mixer::deviceOpen()) Mix_HaltChannel(channel_);
    if (chunk_) Mix_FreeChunk(chunk_);
    mixer::releaseChannel(channel_);
}

int AudioPlayer::mixerVolume() const { return static_cast<int>(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f); }

bool AudioPlayer::prepareToPlay() { return loaded() || waiting_; }

bool AudioPlayer::play() {
    if (isPlaying()) return true;
    if (!loaded() || !mixer::isOpen()) return false;
    // A silent sound whose device is closed plays on the run loop's clock alone (isPlaying).
    if (streamed_) {
        // The stream plays a file N times where a channel repeats a sound N more times.
        if (mixer::deviceOpen() && Mix_PlayMusic(music_, loops_ < 0 ? -1 : loops_ + 1) < 0) return false;
        mixer::setMusicOwner(this);
        mixer::setMusicVolume(mixerVolume());
    } else if (mixer::deviceOpen()) {
        Mix_Volume(channel_, mixerVolume());
        if (Mix_PlayChannel(channel_, chunk_, loops_) < 0) return false;
    }
    ++playCount_;
    lastPlayVolume_ = volume_;
    playing_ = true;
    startedAt_ = RunLoop::main().now();
    return true;
}

void AudioPlayer::stop() {
    if (streamed_) {
        if (mixer::musicOwner() == this) {
            if (mixer::deviceOpen()) Mix_HaltMusic();
            mixer::setMusicOwner(nullptr);
        }
    } else if (mixer::deviceOpen()) {
        Mix_HaltChannel(channel_);
    }
    playing_ = false;
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (streamed_) {
        if (mixer::musicOwner() == this) mixer::setMusicVolume(mixerVolume());
    } else if (mixer::deviceOpen()) {
        Mix_Volume(channel_, mixerVolume());
    }
}

void AudioPlayer::setNumberOfLoops(int loops) { loops_ = loops < 0 ? -1 : loops; }

bool AudioPlayer::isPlaying() const {
    if (!playing_) return false;
    if (streamed_ && mixer::musicOwner() != this) return false;
    if (!Audio::isSilent())
        return mixer::deviceOpen() && (streamed_ ? Mix_PlayingMusic() != 0 : Mix_Playing(channel_) != 0);
    // The dummy device drains sound in real time, but the game runs on the run loop's clock (virtual when
    // headless or under test), so a silent sound plays for its length on that clock.
    if (loops_ < 0) return true;
    return RunLoop::main().now() < startedAt_ + duration_ * (loops_ + 1);
}

}  // namespace platform
