#include "platform/AudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>

#include "platform/RunLoop.h"
#include "platform/internal/Mixer.h"

namespace platform {

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path) {
    // Game code under test makes players without starting the program: it gets the silent path by itself.
    if (!mixer::isInitialised()) Audio::init(true);
    if (!mixer::isOpen()) return nullptr;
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

AudioPlayer::AudioPlayer(std::string path, Mix_Chunk* chunk, double duration)
    : path_(std::move(path)), chunk_(chunk), channel_(mixer::takeChannel()), duration_(duration) {}

AudioPlayer::~AudioPlayer() {
    if (mixer::isOpen()) Mix_HaltChannel(channel_);
    if (chunk_) Mix_FreeChunk(chunk_);
    mixer::releaseChannel(channel_);
}

bool AudioPlayer::prepareToPlay() { return chunk_ != nullptr; }

bool AudioPlayer::play() {
    if (isPlaying()) return true;
    if (!chunk_ || !mixer::isOpen()) return false;
    Mix_Volume(channel_, static_cast<int>(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f));
    if (Mix_PlayChannel(channel_, chunk_, loops_) < 0) return false;
    ++playCount_;
    lastPlayVolume_ = volume_;
    playing_ = true;
    startedAt_ = RunLoop::main().now();
    return true;
}

void AudioPlayer::stop() {
    if (mixer::isOpen()) Mix_HaltChannel(channel_);
    playing_ = false;
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (mixer::isOpen()) Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
}

void AudioPlayer::setNumberOfLoops(int loops) { loops_ = loops < 0 ? -1 : loops; }

bool AudioPlayer::isPlaying() const {
    if (!playing_) return false;
    if (!Audio::isSilent()) return mixer::isOpen() && Mix_Playing(channel_) != 0;
    // The dummy device drains sound in real time, but the game runs on the run loop's clock (virtual when
    // headless or under test), so a silent sound plays for its length on that clock.
    if (loops_ < 0) return true;
    return RunLoop::main().now() < startedAt_ + duration_ * (loops_ + 1);
}

}  // namespace platform
