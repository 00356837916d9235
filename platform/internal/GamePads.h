#pragma once

// The game controllers as SDL sees them, turned into the game's pad events: each controller SDL can map is
// opened when it is plugged in (or found at the start) and given the lowest free small number, which it keeps
// until it is unplugged. SDL's own mappings are used, with those of SDL_GAMECONTROLLERCONFIG (SDL reads it
// itself) and of a mappings file the player may already have, named by KESTRIN_CONTROLLER_DB.

#include <SDL.h>

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Pads.h"
#include "platform/internal/PadEvent.h"

namespace platform {

// The largest mappings file read: SDL's own list of every known controller is a few hundred kilobytes.
constexpr size_t kControllerDbLimit = 1024 * 1024;

class GamePads {
public:
    // Made only once SDL's game controller subsystem has started. Adds the mappings of KESTRIN_CONTROLLER_DB, when
    // it names a file the game can read; opens nothing yet: SDL's events for the controllers do.
    GamePads();
    ~GamePads();  // closes every controller it opened
    GamePads(const GamePads&) = delete;
    GamePads& operator=(const GamePads&) = delete;

    // SDL's controller events (plugged, unplugged, a button, an axis) as the game's pad events; nullopt for any
    // other event, and for one of a controller this has not opened. A joystick SDL has no mapping for is left
    // alone, with one log line naming it.
    std::optional<PadEvent> translate(const SDL_Event& e);

    // A rumble of pad `pad` at `strength` (0 to 1) for `seconds`; false when there is no such pad or it cannot.
    bool rumble(int pad, float strength, double seconds);

    // The device files of the open controllers, by number (nullopt for one without a file, such as a virtual
    // one), for the window to be woken when one has something to say.
    std::vector<std::optional<std::string>> devicePaths() const;

    static PadLayout layoutOf(SDL_GameControllerType type);

private:
    std::optional<PadEvent> added(int deviceIndex);
    std::optional<PadEvent> removed(SDL_JoystickID id);
    std::optional<int> numberOf(SDL_JoystickID id) const;
    void ignore(int deviceIndex, const std::string& why);

    std::array<SDL_GameController*, kMostPads> pads_{};  // by number; null where the number is free
    std::map<SDL_JoystickID, int> numbers_;               // SDL's instance ids of the open ones
    std::set<SDL_JoystickID> ignored_;                    // joysticks left alone, already named in the log
};

// Adds the mappings in the file at `path` to SDL's, and says in one log line how many it added, or why the file
// was not read. Returns the number added (0 when the file was not read).
int addControllerMappings(const std::string& path);

}  // namespace platform
