#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class View;

// Pixels of an offscreen render: RGBA, 8 bits a channel, row by row from the top left.
struct Pixmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0xRRGGBBAA
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Writes the pixels as a PNG under `path`, whole or not at all (see FileReplace): false when it could not,
    // with the short reason in `why` when one is asked for ("disk full", …).
    bool savePNG(const std::string& path, std::string* why = nullptr) const;
};

// Draws a tree with the values on screen: textured quads with full affine transforms and alpha, background
// colours and labels. Views wholly off screen are skipped.
// The offscreen form, for screenshots, tests and headless runs, at a whole-number scale (480·s × 320·s pixels).
Pixmap renderOffscreen(const View& root, int scale);

}  // namespace platform
