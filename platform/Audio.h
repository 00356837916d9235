#pragma once

namespace platform {

// Opens the sound device once. With mute (also --headless) or when no device opens, sound goes to SDL's silent
// dummy driver: players are still made and answer, silently, and one log line says there is no sound.
namespace Audio {
void init(bool mute);
void shutdown();
bool isSilent();
// Mutes every sound at the output (M), leaving each player's own volume as it is.
void setMuted(bool muted);
bool isMuted();
// Holds every sound where it is while the game stands still (a minimised window), and lets it go on.
void setPaused(bool paused);
bool isPaused();
}  // namespace Audio

}  // namespace platform
