#pragma once

// How the 480 × 320 screen fits a window of any pixel size, and which picture files suit it.

#include <SDL.h>

#include <optional>

#include "platform/Geometry.h"

namespace platform::render {

// Where the 480 × 320 screen sits in a window of the given pixel size: as large as fits without distortion,
// centred, with black bars on the other sides.
struct Letterbox {
    float scale = 1;  // pixels per point
    SDL_Rect box{0, 0, 480, 320};
    // Window pixels to screen points; nullopt outside the screen.
    std::optional<Point> toScreen(float px, float py) const;
    // Window pixels to screen points, outside the screen too (a drag that leaves it goes on).
    Point toScreenUnclamped(float px, float py) const;
};
Letterbox fitScreen(int pixelWidth, int pixelHeight);

// The picture files (1, 2 or 3) that look sharpest on an output of this many pixels per point: the next whole
// scale up, so that a picture is scaled down rather than blown up.
int pictureScaleFor(float pixelsPerPoint);

// The first window size, as a whole multiple of 480 × 320: the largest that fits 85% of the usable display, at
// least 1.
int firstWindowScale(int usableWidth, int usableHeight);

}  // namespace platform::render
