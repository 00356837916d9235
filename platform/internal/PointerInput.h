#pragma once

// The window's mouse and fingers as the game's one touch at a time. Kept apart from SDL's event loop so that
// the rules can be tried on events made up in a test.

#include <SDL.h>

#include <optional>

#include "platform/Geometry.h"
#include "platform/internal/Letterbox.h"

namespace platform {

// A press, drag or release of one pointer, at window pixels.
struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind = Kind::Down;
    long long pointer = -1;  // -1 for the mouse, else the finger's id
    float x = 0, y = 0;
};

// What the window's touch receives, in screen points.
struct TouchAction {
    enum class Kind { Began, Moved, Ended };
    Kind kind = Kind::Began;
    Point point;
    bool operator==(const TouchAction&) const = default;
};

// The outcome of one pointer event: the touch to send, if any, and the pointer that owns the touch afterwards.
struct PointerStep {
    std::optional<TouchAction> touch;
    std::optional<long long> active;
};

// One pointer at a time: a press starts a touch only while no pointer holds one, and only on the screen (not
// on the black bars); moves and the release of the pointer that holds it follow it anywhere, off the screen
// too; every other pointer is ignored until it is released.
PointerStep translatePointer(const PointerEvent& event, const render::Letterbox& fit, std::optional<long long> active);

// SDL's mouse and finger events as pointer events: nullopt for every other event, for buttons other than the
// left, for motion without it held, and for the mouse events SDL makes up from fingers. Mouse positions come in
// window units, `pixelsPerWindowUnit` apart on a dense display; fingers come normalised to the output's
// `outputWidth` × `outputHeight` pixels.
std::optional<PointerEvent> pointerEventFrom(const SDL_Event& event, float pixelsPerWindowUnit, int outputWidth,
                                             int outputHeight);

}  // namespace platform
