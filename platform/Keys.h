#pragma once

// What the keyboard can ask of the game. The window driver reads the keys; the game only says where the keys'
// touches go on the screen it shows, so that every key works through the same touches a mouse or finger makes.

#include <functional>
#include <optional>

#include "platform/Geometry.h"

namespace platform {

// The aim the keys take up when they start aiming: where their touch goes down, and the shot's angle (degrees,
// 0 to the right, 90 straight up) and power (the drag's length in points) it starts from.
struct KeyAimStart {
    Point start;
    float degrees = 45;
    float power = 100;
};

// The game's answers, asked at the moment a key is pressed. Each may be empty, and each answer may be nullopt:
// then the key does nothing on that screen.
struct KeyTargets {
    // Where Esc taps: the button that Esc stands for on the screen shown (the match's options button, the about
    // screen's close button).
    std::function<std::optional<Point>()> backTap;
    // Where Space or Enter taps when the keys are not aiming: a place that dismisses what waits for a touch
    // (a turn banner, the end of a match).
    std::function<std::optional<Point>()> confirmTap;
    // Where and from which aim the keys start a drag, when a drag would aim now.
    std::function<std::optional<KeyAimStart>()> aimStart;
};

}  // namespace platform
