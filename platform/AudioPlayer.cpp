#include "platform/AudioPlayer.h"
#include "platform/QuietStderr.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/Support.h"

namespace platform {

namespace {

bool gInitialised = false;
bool gOpen = false;
bool gSilent = true;
int gAllocated = 0;
int gNextChannel = 0;
std::vector<int> gFreeChannels;

bool openMixer() {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Players keep their channel for life; freed channels are handed out again before new ones are made.
int takeChannel() {
    if (!gFreeChannels.empty()) {
        int c = gFreeChannels.back();
        gFreeChannels.pop_back();
        return c;
    }
    int c = gNextChannel++;
    if (gOpen && c >= gAllocated) {
        gAllocated = std::max(16, gAllocated * 2);
        Mix_AllocateChannels(gAllocated);
    }
    return c;
}

}  // namespace

namespace Audio {

void init(bool mute) {
    if (gInitialised) return;
    gInitialised = true;
    bool opened = !mute && openMixer();
    gSilent = !opened;
    if (!opened) {
        // SDL_mixer will not decode sounds without an open device, so the silent case opens SDL's dummy driver:
        // the game keeps real players that answer as usual and nobody hears them.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        opened = openMixer();
        log(mute ? "sound is muted" : "no sound device: sound is silent");
    }
    gOpen = opened;
    if (gOpen) {
        gAllocated = std::max(16, gNextChannel);
        Mix_AllocateChannels(gAllocated);
    }
}

void shutdown() {
    if (!gInitialised) return;
    if (gOpen) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    gOpen = false;
    gInitialised = false;
    gSilent = true;
    gAllocated = 0;
}

bool isSilent() { return gSilent; }

}  // namespace Audio

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path) {
    // Game code under test makes players without starting the program: it gets the silent path by itself.
    if (!gInitialised) Audio::init(true);
    if (!gOpen) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return nullptr;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    double duration = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) && frequency > 0 && channels > 0) {
        double bytesPerFrame = static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8 * channels);
        duration = chunk->alen / bytesPerFrame / frequency;
    }
    return std::make_shared<AudioPlayer>(path, chunk, duration);
}

AudioPlayer::AudioPlayer(std::string path, void* chunk, double duration)
    : path_(std::move(path)), chunk_(chunk), channel_(takeChannel()), duration_(duration) {}

AudioPlayer::~AudioPlayer() {
    if (gOpen) Mix_HaltChannel(channel_);
    if (chunk_) Mix_FreeChunk(static_cast<Mix_Chunk*>(chunk_));
    gFreeChannels.push_back(channel_);
}

bool AudioPlayer::prepareToPlay() { return chunk_ != nullptr; }

bool AudioPlayer::play() {
    if (isPlaying()) return true;
    if (!chunk_ || !gOpen) return false;
    Mix_Volume(channel_, static_cast<int>(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(channel_, static_cast<Mix_Chunk*>(chunk_), loops_) < 0) return false;
    ++playCount_;
    lastPlayVolume_ = volume_;
    playing_ = true;
    startedAt_ = RunLoop::main().now();
    return true;
}

void AudioPlayer::stop() {
    if (gOpen) Mix_HaltChannel(channel_);
    playing_ = false;
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (gOpen) Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
}

void AudioPlayer::setNumberOfLoops(int loops) { loops_ = loops < 0 ? -1 : loops; }

bool AudioPlayer::isPlaying() const {
    if (!playing_) return false;
    if (!gSilent) return gOpen && Mix_Playing(channel_) != 0;
    // The dummy device drains sound in real time, but the game runs on the run loop's clock (virtual when
    // headless or under test), so a silent sound plays for its length on that clock.
    if (loops_ < 0) return true;
    return RunLoop::main().now() < startedAt_ + duration_ * (loops_ + 1);
}

}  // namespace platform
