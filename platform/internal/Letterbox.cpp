/*
 * Fits the logical screen into a pixel area and maps pixels back to points through the resulting
 * scale and box.
 */
#include "platform/internal/Letterbox.h"

#include <algorithm>
#include <cmath>

#include "platform/Window.h"

namespace platform::render {

std::optional<Point> Letterbox::toScreen(float px, float py) const {
    Point p = toScreenUnclamped(px, py);
    // The right and bottom edges count as outside: x must stay below 480.
    if (p.x < 0 || p.y < 0 || p.x >= Window::kWidth || p.y >= Window::kHeight) return std::nullopt;
    return p;
}

Point Letterbox::toScreenUnclamped(float px, float py) const { return {(px - box.x) / scale, (py - box.y) / scale}; }

Letterbox fitScreen(int pixelWidth, int pixelHeight) {
    Letterbox l;
    // The floor keeps the scale above zero, since the point mapping divides by it. 1000 × 640
    // gives scale 2 and a box 960 wide at x = 20.
    l.scale = std::max(0.01f, std::min(pixelWidth / Window::kWidth, pixelHeight / Window::kHeight));
    l.box.w = static_cast<int>(std::lround(Window::kWidth * l.scale));
    l.box.h = static_cast<int>(std::lround(Window::kHeight * l.scale));
    l.box.x = (pixelWidth - l.box.w) / 2;
    l.box.y = (pixelHeight - l.box.h) / 2;
    return l;
}

int pictureScaleFor(float pixelsPerPoint) {
    // The 0.01 is slack: 2.005 still picks 2, while 2.2 picks 3.
    return std::clamp(static_cast<int>(std::ceil(pixelsPerPoint - 0.01f)), 1, 3);
}

int firstWindowScale(int usableWidth, int usableHeight) {
    // A usable 1920 × 1080 ends at 2, as 3 needs a height of 960 and 85% is 918.
    int k = 1;
    while (Window::kWidth * (k + 1) <= usableWidth * 0.85 && Window::kHeight * (k + 1) <= usableHeight * 0.85) ++k;
    return k;
}

}  // namespace platform::render
