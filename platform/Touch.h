#pragma once

#include <vector>

#include "platform/Geometry.h"

namespace platform {

class View;

// One finger or the mouse. Locations are kept in screen points (the window's 480 × 320 space) and converted
// into any view through the transforms of the tree.
class Touch {
public:
    Touch(Point screen, Point previousScreen) : screen_(screen), previous_(previousScreen) {}
    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;

private:
    Point screen_;
    Point previous_;
};

// The set of changed touches of one event. There is only ever one touch in it; anyObject() picks it.
struct TouchSet {
    std::vector<Touch> touches;
    const Touch& anyObject() const { return touches.front(); }
    bool empty() const { return touches.empty(); }
};

}  // namespace platform
