#pragma once

namespace platform {

// A colour with straight (not premultiplied) alpha, each channel from 0 to 1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
    static Color clear() { return {0, 0, 0, 0}; }
    static Color white() { return {1, 1, 1, 1}; }
    static Color black() { return {0, 0, 0, 1}; }
    bool operator==(const Color&) const = default;
};

}  // namespace platform
