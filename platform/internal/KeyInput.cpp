/*
 * Reduces SDL key events to game commands in two stages. keyPressFrom takes the scancode,
 * modifiers and repeat flag from a key-down event, and translateKey picks a command from them, by
 * modifier first and by key second. Neither keeps any state, so the same press gives the same
 * step.
 */
#include "platform/internal/KeyInput.h"

namespace platform {

namespace {

// Decides both which commands a held key may repeat and which ones Shift makes fine.
bool aiming(KeyCommand c) {
    return c == KeyCommand::TurnLeft || c == KeyCommand::TurnRight || c == KeyCommand::PowerUp ||
           c == KeyCommand::PowerDown;
}

}  // namespace

KeyStep translateKey(const KeyPress& press) {
    const bool ctrl = (press.modifiers & KMOD_CTRL) != 0;
    const bool alt = (press.modifiers & KMOD_ALT) != 0;
    const bool shift = (press.modifiers & KMOD_SHIFT) != 0;
    if ((press.modifiers & KMOD_GUI) != 0) return {};
    KeyCommand c = KeyCommand::None;
    const bool enter = press.scancode == SDL_SCANCODE_RETURN || press.scancode == SDL_SCANCODE_KP_ENTER;
    // Ctrl is tested before Alt and hides it: Ctrl+Alt+Enter gives no command, and neither does
    // Ctrl+M.
    if (ctrl) {
        if (press.scancode == SDL_SCANCODE_Q && !alt) c = KeyCommand::Quit;
    } else if (alt) {
        if (enter) c = KeyCommand::ToggleFullScreen;
    } else {
        switch (press.scancode) {
            case SDL_SCANCODE_ESCAPE: c = KeyCommand::Back; break;
            case SDL_SCANCODE_F11: c = KeyCommand::ToggleFullScreen; break;
            case SDL_SCANCODE_F12: c = KeyCommand::Screenshot; break;
            case SDL_SCANCODE_M: c = KeyCommand::Mute; break;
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
    if (press.repeat && !aiming(c)) return {};
    // Shift counts only for aiming, so Shift+Esc gives the same step as Esc alone.
    return {c, aiming(c) && shift};
}

std::optional<KeyPress> keyPressFrom(const SDL_Event& event) {
    if (event.type != SDL_KEYDOWN) return std::nullopt;
    return KeyPress{event.key.keysym.scancode, event.key.keysym.mod, event.key.repeat != 0};
}

}  // namespace platform
