#pragma once

// The game controllers, as the game sees them: which are connected and whose they are, the button shapes of the
// one used last (for the controls page's pictures), and rumble.

#include <optional>
#include <vector>

namespace platform {

// Whose buttons a controller has: the letters and places of an Xbox pad (A at the bottom), the shapes of a
// PlayStation pad (cross at the bottom) or the letters of a Nintendo pad (B at the bottom, A on the right).
enum class PadLayout { Xbox, PlayStation, Nintendo };

struct PadInfo {
    int number = 0;                // the pad's number, as a script names it ("pad 0 ...")
    std::optional<int> player;     // the player it belongs to, once it has aimed on that player's turn
    PadLayout layout = PadLayout::Xbox;
    bool operator==(const PadInfo&) const = default;
};

// The connected controllers, by number.
std::vector<PadInfo> connectedPads();

// The layout of the controller used last, or of the first connected; nullopt when no controller was ever seen.
std::optional<PadLayout> padLayoutInUse();

// The kind of device the player used last, for the prompts that name a button: the mouse or a finger (also
// before anything was used, and always headless until a script's key or pad line), the keys, or a controller.
enum class InputDevice { Pointer, Keys, Pad };
InputDevice lastInputDevice();

// A short rumble on every connected controller that can (`strength` 0 to 1), unless the command line said
// --no-rumble. Nothing without a controller, or headless.
void rumblePads(float strength, double seconds);

}  // namespace platform
