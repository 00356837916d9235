#pragma once

// One thing a game controller did, as the window reads it from SDL and as a script line names it, so that both
// reach the game through the same road.

#include <SDL.h>

#include "platform/Pads.h"

namespace platform {

struct PadEvent {
    enum class Kind { Add, Remove, Button, Axis };
    Kind kind = Kind::Add;
    int pad = 0;  // the pad's number: small, the lowest free one when it was plugged in
    // The button (an SDL_GameControllerButton) or the axis (an SDL_GameControllerAxis).
    int control = 0;
    bool down = false;  // a button's
    int value = 0;      // an axis's, -32768 to 32767 (the triggers 0 to 32767)
    PadLayout layout = PadLayout::Xbox;  // an Add's
    bool operator==(const PadEvent&) const = default;
};

// The most pads the game tells apart; a script naming a higher number is refused.
constexpr int kMostPads = 16;

}  // namespace platform
