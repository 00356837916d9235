#pragma once

namespace platform {

// Opens the sound device once. With mute (also --headless) or when no device opens, sound goes to SDL's silent
// dummy driver: players are still made and answer, silently, and one log line says there is no sound.
namespace Audio {
void init(bool mute);
void shutdown();
bool isSilent();
}  // namespace Audio

}  // namespace platform
