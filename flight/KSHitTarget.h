#pragma once

#include "platform/Geometry.h"

// Anything an arrow can strike: a figure or the practice target.
class KSHitTarget {
public:
    virtual ~KSHitTarget() = default;
    // The area that counts, in world coordinates.
    virtual platform::Rect hitRect() const = 0;
    // A strike at a point given relative to hitRect()'s top-left corner.
    virtual void hitPoint(platform::Point p) = 0;
};
