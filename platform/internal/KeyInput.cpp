#include "platform/internal/KeyInput.h"

namespace platform {

namespace {

// Decides both which commands a held key may repeat and which ones Shift makes fine.
bool aiming(KeyCommand c) {
    return c == KeyCommand::TurnLeft || c == KeyCommand::TurnRight || c == KeyCommand::PowerUp ||
           c == KeyCommand::PowerDown;
}

bool isLatinLetter(SDL_Keycode k) { return k >= SDLK_a && k <= SDLK_z; }

// The letter a shortcut reads on the key: the one the layout prints on it, or, where the layout gives the key no
// Latin letter and has none on its letter keys at all, the one a US keyboard has in that place. A key that gives
// a character of its own on a Latin layout (the comma of a French keyboard's M place) is no letter.
char letterOf(const KeyPress& press) {
    if (press.latinLayout && isLatinLetter(press.keycode)) return static_cast<char>(press.keycode);
    const bool byPlace = !press.latinLayout || press.keycode == SDLK_UNKNOWN;
    if (byPlace && press.scancode >= SDL_SCANCODE_A && press.scancode <= SDL_SCANCODE_Z)
        return static_cast<char>('a' + (press.scancode - SDL_SCANCODE_A));
    return 0;
}

}  // namespace

KeyStep translateKey(const KeyPress& press) {
    const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
    const bool alt = (press.modifiers & KMOD_ALT) != 0;
    const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
    if ((press.modifiers & KMOD_GUI) != 0) return {};
    KeyCommand c = KeyCommand::None;
    const bool enter = press.scancode == SDL_SCANCODE_RETURN || press.scancode == SDL_SCANCODE_KP_ENTER;
    const char letter = letterOf(press);
    if (ctrl) {
        if (letter == 'q' && !alt) c = KeyCommand::Quit;
    } else if (alt) {
        if (enter) c = KeyCommand::ToggleFullScreen;
    } else if (letter == 'm') {
        c = KeyCommand::Mute;
    } else {
        switch (press.scancode) {
            case SDL_SCANCODE_ESCAPE: c = KeyCommand::Back; break;
            case SDL_SCANCODE_F11: c = KeyCommand::ToggleFullScreen; break;
            case SDL_SCANCODE_F12: c = KeyCommand::Screenshot; break;
            case SDL_SCANCODE_F1: c = KeyCommand::Controls; break;
            case SDL_SCANCODE_TAB: c = shift ? KeyCommand::FocusPrevious : KeyCommand::FocusNext; break;
            case SDL_SCANCODE_LEFT:
            case SDL_SCANCODE_A: c = KeyCommand::TurnLeft; break;
            case SDL_SCANCODE_RIGHT:
            case SDL_SCANCODE_D: c = KeyCommand::TurnRight; break;
            case SDL_SCANCODE_UP:
            case SDL_SCANCODE_W: c = KeyCommand::PowerUp; break;
            case SDL_SCANCODE_DOWN:
            case SDL_SCANCODE_S: c = KeyCommand::PowerDown; break;
            case SDL_SCANCODE_SPACE: c = KeyCommand::Loose; break;
            default:
                if (enter) c = KeyCommand::Loose;
                break;
        }
    }
    // A held Tab walks the menu as a held arrow does.
    const bool repeats = aiming(c) || c == KeyCommand::FocusNext || c == KeyCommand::FocusPrevious;
    if (press.repeat && !repeats) return {};
    return {c, aiming(c) && shift};
}

std::optional<KeyPress> keyPressFrom(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return std::nullopt;
    KeyPress press{event.key.keysym.scancode, event.key.keysym.mod, event.key.repeat != 0, event.key.keysym.sym};
    press.down = event.type == SDL_KEYDOWN;
    // The layout is asked at each press, since the player may switch layouts while the game runs. A layout with
    // a Latin letter anywhere on its letter keys is a Latin one; without a keyboard (no video) none is found,
    // and the letters are read by their place.
    press.latinLayout = false;
    for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z && !press.latinLayout; ++s)
        press.latinLayout = isLatinLetter(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(s)));
    return press;
}

}  // namespace platform
