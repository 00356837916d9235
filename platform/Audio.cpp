#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/AudioPlayer.h"
#include "platform/Log.h"
#include "platform/internal/Mixer.h"
#include "platform/internal/QuietStderr.h"

namespace platform {

namespace {

bool gInitialised = false;
bool gOpen = false;        // players can be made and answer
bool gDeviceOpen = false;  // SDL_mixer's device is open (the dummy one when silent)
bool gSilent = true;
bool gPaused = false;
int gAllocated = 0;
int gNextChannel = 0;
std::vector<int> gFreeChannels;
bool gDeferred = false;
bool gDeferredMute = false;
std::vector<std::weak_ptr<AudioPlayer>> gWaiting;
const AudioPlayer* gMusicOwner = nullptr;
int gMusicVolume = MIX_MAX_VOLUME;

void applyMusicVolume() {
    if (gDeviceOpen) Mix_VolumeMusic(gMusicVolume);
}

bool openMixer() {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

}  // namespace

namespace mixer {

bool isInitialised() { return gInitialised; }

bool isOpen() { return gOpen; }

bool deviceOpen() { return gDeviceOpen; }

bool ensureDecoder() {
    if (!gOpen) return false;
    if (gDeviceOpen) return true;
    // Only the silent device is ever closed again: SDL's dummy driver, opened once more to decode.
    gDeviceOpen = openMixer();
    if (gDeviceOpen) {
        Mix_AllocateChannels(gAllocated);
        applyMusicVolume();
        if (gPaused) {
            Mix_Pause(-1);
            Mix_PauseMusic();
        }
    }
    return gDeviceOpen;
}

int takeChannel() {
    if (!gFreeChannels.empty()) {
        int c = gFreeChannels.back();
        gFreeChannels.pop_back();
        return c;
    }
    int c = gNextChannel++;
    if (gOpen && c >= gAllocated) {
        gAllocated = std::max(16, gAllocated * 2);
        if (gDeviceOpen) Mix_AllocateChannels(gAllocated);
    }
    return c;
}

void releaseChannel(int channel) { gFreeChannels.push_back(channel); }

const AudioPlayer* musicOwner() { return gMusicOwner; }

void setMusicOwner(const AudioPlayer* player) { gMusicOwner = player; }

void setMusicVolume(int volume) {
    gMusicVolume = std::clamp(volume, 0, MIX_MAX_VOLUME);
    applyMusicVolume();
}

bool isDeferred() { return gDeferred; }

void addDeferred(const std::weak_ptr<AudioPlayer>& player) { gWaiting.push_back(player); }

}  // namespace mixer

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
    gDeviceOpen = opened;
    if (gOpen) {
        gAllocated = std::max(16, gNextChannel);
        Mix_AllocateChannels(gAllocated);
        applyMusicVolume();
    }
}

void deferInit(bool mute) {
    if (gInitialised) return;
    gInitialised = true;
    gDeferred = true;
    gDeferredMute = mute;
    gSilent = true;
}

void startDeferred() {
    if (!gDeferred) return;
    gDeferred = false;
    gInitialised = false;
    init(gDeferredMute);
    std::vector<std::weak_ptr<AudioPlayer>> waiting;
    waiting.swap(gWaiting);
    for (const auto& p : waiting)
        if (auto player = p.lock()) player->decodeNow();
}

void closeSilentDevice() {
    // SDL's dummy device runs a thread that wakes some forty times a second to mix what nobody hears; the
    // players answer on the run loop's clock without it, so once the sounds are decoded it is closed.
    if (!gSilent || !gDeviceOpen) return;
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    gDeviceOpen = false;
}

void shutdown() {
    gDeferred = false;
    gWaiting.clear();
    if (!gInitialised) return;
    if (gDeviceOpen) {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    gMusicOwner = nullptr;
    gMusicVolume = MIX_MAX_VOLUME;
    gOpen = false;
    gDeviceOpen = false;
    gInitialised = false;
    gSilent = true;
    gPaused = false;
    gAllocated = 0;
}

bool isSilent() { return gSilent; }

void setPaused(bool paused) {
    if (paused == gPaused) return;
    gPaused = paused;
    if (!gDeviceOpen) return;
    if (paused) {
        Mix_Pause(-1);
        Mix_PauseMusic();
    } else {
        Mix_Resume(-1);
        Mix_ResumeMusic();
    }
}

bool isPaused() { return gPaused; }

}  // namespace Audio

}  // namespace platform
