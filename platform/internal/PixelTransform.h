#pragma once

// The arithmetic of drawing in pixels: composing the tree's transforms, mapping points, and telling the upright
// quads that SDL copies as rectangles from the ones it must draw as triangles.

#include <SDL.h>

#include <cmath>

#include "platform/Geometry.h"

namespace platform::render {

// first, then second.
inline AffineTransform then(const AffineTransform& f, const AffineTransform& s) {
    return {s.a * f.a + s.c * f.b,         s.b * f.a + s.d * f.b,         s.a * f.c + s.c * f.d,
            s.b * f.c + s.d * f.d,         s.a * f.tx + s.c * f.ty + s.tx, s.b * f.tx + s.d * f.ty + s.ty};
}

inline SDL_FPoint map(const AffineTransform& m, float x, float y) {
    return {m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty};
}

// Neither turned, nor mirrored, nor sheared: a rectangle stays a rectangle the same way round. Turns computed
// from angles leave a few millionths where a zero belongs, and such a transform counts as upright.
inline bool isUpright(const AffineTransform& m) {
    return std::fabs(m.b) < 1e-6f && std::fabs(m.c) < 1e-6f && m.a > 0 && m.d > 0;
}

// Upright after a half turn (both axes reversed).
inline bool isHalfTurned(const AffineTransform& m) {
    return isUpright({-m.a, -m.b, -m.c, -m.d, m.tx, m.ty});
}

}  // namespace platform::render
