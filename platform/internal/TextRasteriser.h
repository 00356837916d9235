#pragma once

// Label text: fonts found by family name through fontconfig, rasterised with SDL_ttf.

#include <SDL.h>

#include <string>

namespace platform::render {

// Rasterised text: white glyphs with straight alpha (tinted when drawn), inside the renderer's transparent
// border (kBorder). Null for an empty text. The caller owns the surface.
SDL_Surface* rasteriseText(const std::string& utf8, const std::string& family, int pixelSize);

// The font file used for a family name (the family itself when installed, else a similar free font).
std::string fontFileForFamily(const std::string& family);

// Closes the open fonts and SDL_ttf (before SDL_Quit).
void shutdownText();

}  // namespace platform::render
