/*
 * Passes the game's controller questions to the current Controls object. While there is none, each
 * query gives a neutral answer (no pads, no layout, Pointer) and rumble does nothing, so callers
 * need no check.
 */
#include "platform/Pads.h"

#include "platform/internal/Controls.h"

namespace platform {

std::vector<PadInfo> connectedPads() {
    Controls* controls = Controls::current();
    return controls ? controls->pads() : std::vector<PadInfo>{};
}

std::optional<PadLayout> padLayoutInUse() {
    Controls* controls = Controls::current();
    return controls ? controls->layoutInUse() : std::nullopt;
}

InputDevice lastInputDevice() {
    Controls* controls = Controls::current();
    return controls ? controls->lastDevice() : InputDevice::Pointer;
}

void rumblePads(float strength, double seconds) {
    if (Controls* controls = Controls::current()) controls->rumble(strength, seconds);
}

}  // namespace platform
