#pragma once

// Screens drawn without a window, for screenshots, tests and headless runs.

#include <SDL.h>

namespace platform {

class View;

namespace render {

// The offscreen target used by renderOffscreen, kept per scale so textures survive between frames. Draws root
// and leaves the pixels in the returned surface (ARGB8888, the format SDL blends fastest), valid until the next
// call at that scale.
SDL_Surface* drawOffscreen(const View& root, int scale);

// Frees the offscreen targets and the font cache (before SDL_Quit).
void shutdown();

}  // namespace render
}  // namespace platform
