#pragma once

namespace platform {

// Opens the sound device once. With mute (also --headless) or when no device opens, sound goes to SDL's silent
// dummy driver: players are still made and answer, silently, and one log line says there is no sound.
namespace Audio {
void init(bool mute);
// The window's start: the device is probed and the sounds decoded only after the first frame is on screen
// (startDeferred), since probing a device can take a tenth of a second. Until then players are made for
// every readable file, keep their settings, and play nothing.
void deferInit(bool mute);
// Opens the device as init() would and decodes the sounds of the players made meanwhile; nothing when the
// start was not deferred or has already happened.
void startDeferred();
// When sound is silent, closes SDL's dummy device once the sounds are decoded, so that it wakes nothing; a
// sound made later opens it again to be decoded. Nothing when a real device plays.
void closeSilentDevice();
void shutdown();
bool isSilent();
// Holds every sound where it is while the game stands still (a minimised window), and lets it go on.
void setPaused(bool paused);
bool isPaused();
}  // namespace Audio

}  // namespace platform
