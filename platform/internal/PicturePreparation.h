#pragma once

// Pictures as the renderer draws them: straight-alpha ARGB8888 inside a transparent border.

#include <SDL.h>

namespace platform::render {

// Every picture the renderer draws carries a transparent border of this many pixels on each side. SDL's software
// renderer samples rotated triangles nearest-neighbour and never reaches the last texel row and column, so the
// border is what it drops; the border's colour is bled in from the edge so that filtering renderers do not pull
// black into the edge either.
constexpr int kBorder = 1;

// Converts any surface to straight-alpha ARGB8888 with the border above. The source is left untouched.
SDL_Surface* preparePicture(SDL_Surface* source);

}  // namespace platform::render
