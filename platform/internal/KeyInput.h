#pragma once

// The keyboard as game commands. Kept apart from SDL's event loop so that the rules can be tried on made-up key
// presses. Keys are read by scancode, their place on the keyboard, so that W/A/S/D and the others sit in the same
// place on every layout.

#include <SDL.h>

#include <optional>

namespace platform {

enum class KeyCommand { None, Back, Quit, ToggleFullScreen, Mute, Screenshot, TurnLeft, TurnRight, PowerUp, PowerDown, Loose };

// One key press as SDL reports it.
struct KeyPress {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    Uint16 modifiers = KMOD_NONE;
    bool repeat = false;  // sent by the key's own repeat while it is held
};

struct KeyStep {
    KeyCommand command = KeyCommand::None;
    bool fine = false;  // with Shift: the aim turns in small steps
    bool operator==(const KeyStep&) const = default;
};

// The command of a key press. Only the aiming keys repeat while held; a held Esc or F11 acts once. Keys held
// with the system's own modifier (the logo key) are left to the desktop.
KeyStep translateKey(const KeyPress& press);

// SDL's key-down events as key presses; nullopt for every other event.
std::optional<KeyPress> keyPressFrom(const SDL_Event& event);

}  // namespace platform
