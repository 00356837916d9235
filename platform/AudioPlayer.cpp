#include "platform/AudioPlayer.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/RunLoop.h"
#include "platform/internal/Mixer.h"

namespace platform {

namespace {

Mix_Chunk* decode(const std::string& path, double& duration) {
    if (!mixer::ensureDecoder()) return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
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

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path) {
    // Game code under test makes players without starting the program: it gets the silent path by itself.
    if (!mixer::isInitialised()) Audio::init(true);
    if (mixer::isDeferred()) {
        // The file must at least be one of the kinds the mixer reads; it is decoded when the device opens.
        if (!soundFileKind(path)) return nullptr;
        auto player = std::make_shared<AudioPlayer>(path, nullptr, 0);
        player->waiting_ = true;
        mixer::addDeferred(player);
        return player;
    }
    if (!mixer::isOpen()) return nullptr;
    double duration = 0;
    Mix_Chunk* chunk = decode(path, duration);
    if (!chunk) return nullptr;
    return std::make_shared<AudioPlayer>(path, chunk, duration);
}

void AudioPlayer::decodeNow() {
    if (!waiting_) return;
    waiting_ = false;
    if (mixer::isOpen()) chunk_ = decode(path_, duration_);
}

AudioPlayer::AudioPlayer(std::string path, Mix_Chunk* chunk, double duration)
    : path_(std::move(path)), chunk_(chunk), channel_(mixer::takeChannel()), duration_(duration) {}

AudioPlayer::~AudioPlayer() {
    if (mixer::deviceOpen()) Mix_HaltChannel(channel_);
    if (chunk_) Mix_FreeChunk(chunk_);
    mixer::releaseChannel(channel_);
}

bool AudioPlayer::prepareToPlay() { return chunk_ != nullptr || waiting_; }

bool AudioPlayer::play() {
    if (isPlaying()) return true;
    if (!chunk_ || !mixer::isOpen()) return false;
    // A silent sound whose device is closed plays on the run loop's clock alone (isPlaying).
    if (mixer::deviceOpen()) {
        Mix_Volume(channel_, static_cast<int>(std::clamp(volume_, 0.f, 1.f) * MIX_MAX_VOLUME + 0.5f));
        if (Mix_PlayChannel(channel_, chunk_, loops_) < 0) return false;
    }
    ++playCount_;
    lastPlayVolume_ = volume_;
    playing_ = true;
    startedAt_ = RunLoop::main().now();
    return true;
}

void AudioPlayer::stop() {
    if (mixer::deviceOpen()) Mix_HaltChannel(channel_);
    playing_ = false;
}

void AudioPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (mixer::deviceOpen()) Mix_Volume(channel_, static_cast<int>(volume_ * MIX_MAX_VOLUME + 0.5f));
}

void AudioPlayer::setNumberOfLoops(int loops) { loops_ = loops < 0 ? -1 : loops; }

bool AudioPlayer::isPlaying() const {
    if (!playing_) return false;
    if (!Audio::isSilent()) return mixer::deviceOpen() && Mix_Playing(channel_) != 0;
    // The dummy device drains sound in real time, but the game runs on the run loop's clock (virtual when
    // headless or under test), so a silent sound plays for its length on that clock.
    if (loops_ < 0) return true;
    return RunLoop::main().now() < startedAt_ + duration_ * (loops_ + 1);
}

}  // namespace platform
