#pragma once

// Label text: fonts found by family name through fontconfig, rasterised with SDL_ttf.

#include <SDL.h>

#include <string>

namespace platform::render {

// Rasterised text: white glyphs with straight alpha (tinted when drawn), inside the renderer's transparent
// border (kBorder). Null for an empty text. The caller owns the surface.
// With outlinePixels above 0 it is the text's outline instead: the same glyphs grown by that many pixels on every
// side, in a surface larger by as much on each side, to be drawn behind the text with its top-left corner that many
// pixels up and to the left of the text's.
SDL_Surface* rasteriseText(const std::string& utf8, const std::string& family, int pixelSize, int outlinePixels = 0);

// The font file used for a family name (the family itself when installed, else a similar free font).
std::string fontFileForFamily(const std::string& family);

// Closes the open fonts and SDL_ttf (before SDL_Quit).
void shutdownText();

}  // namespace platform::render
