#pragma once

// The keyboard as game commands. Kept apart from SDL's event loop so that the rules can be tried on made-up key
// presses. The aiming keys (W/A/S/D, the arrows) are read by scancode, their place on the keyboard, so that
// they sit in the same place on every layout. The shortcuts named by a letter (Ctrl+Q, M) are read by the
// letter the layout prints on the key, so that Ctrl+Q on a French keyboard is the key labelled Q; on a layout
// whose letter keys give no Latin letters (Russian, Greek) they fall back on the key's place, where a US
// keyboard has that letter.

#include <SDL.h>

#include <optional>

namespace platform {

enum class KeyCommand {
    None, Back, Quit, ToggleFullScreen, Mute, Screenshot, TurnLeft, TurnRight, PowerUp, PowerDown, Loose,
    // Tab and Shift+Tab move a menu's focus; F1 opens or closes the controls page.
    FocusNext, FocusPrevious, Controls
};

// One key press as SDL reports it.
struct KeyPress {
    SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
    Uint16 modifiers = KMOD_NONE;
    bool repeat = false;  // sent by the key's own repeat while it is held
    // What the layout gives the key, without modifiers: a lower-case letter for a letter key, the character it
    // types for the others; SDLK_UNKNOWN when the layout gives it nothing.
    SDL_Keycode keycode = SDLK_UNKNOWN;
    // Whether the layout's letter keys give Latin letters at all; false for Cyrillic, Greek and the like.
    bool latinLayout = true;
    bool down = true;  // false for the key's release
};

struct KeyStep {
    KeyCommand command = KeyCommand::None;
    bool fine = false;  // with Shift: the aim turns in small steps
    bool operator==(const KeyStep&) const = default;
};

// The command of a key press. Only the aiming keys repeat while held; a held Esc or F11 acts once. Keys held
// with the system's own modifier (the logo key) are left to the desktop.
KeyStep translateKey(const KeyPress& press);

// SDL's key-down and key-up events as key presses, with whether the layout in use has Latin letters; nullopt for every
// other event.
std::optional<KeyPress> keyPressFrom(const SDL_Event& event);

}  // namespace platform
