#pragma once

// What the keyboard can ask of the game. The window driver reads the keys; the game only says where the keys'
// touches go on the screen it shows, so that every key works through the same touches a mouse or finger makes.

#include <functional>
#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// The aim the keys take up when they start aiming: where their touch goes down, and the shot's angle (degrees,
// 0 to the right, 90 straight up) and power (the drag's length in points) it starts from.
struct KeyAimStart {
    Point start;
    float degrees = 45;
    float power = 100;
    // The player whose figure this aim draws (0 the left, red one; 1 the right one): a game controller that
    // belongs to the other player may not aim it.
    int player = 0;
};

// The ways a menu's focus moves: the arrows, W/A/S/D, the D-pad and the left stick; Tab and Shift+Tab.
enum class FocusMove { Up, Down, Left, Right, Next, Previous };

// The keys a text box answers itself while it takes typed text: Backspace, Enter (or the keypad's), Esc.
enum class TextEdit { Erase, Enter, Leave };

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

    // The menus' focus (the home screen, the about screen, the controls page, the options overlay). Each is
    // asked first, before the keys' meaning in a match; each answers false (or nullopt) when the screen shown
    // has no menu that takes it, and then the key or button goes on to its match meaning.
    //
    // Moves the focus (`fine`: with Shift or a shoulder button, for the slider's small steps). A menu whose focus
    // is not shown yet shows it where it is, without moving it. True when a menu took it.
    std::function<bool(FocusMove move, bool fine)> moveFocus;
    // Where Enter, Space or the controller's A taps: the focused board or button, while a focus is shown.
    std::function<std::optional<Point>()> focusTap;
    // Esc or the controller's B on a menu that answers it itself (the home screen focuses its quit board).
    // True when it did; else Esc goes on to backTap.
    std::function<bool()> focusBack;
    // The mouse or a finger was used: the focus is hidden until the keys or a controller move it again.
    std::function<void()> pointerUsed;
    // Whether a menu with a focus is on the screen (the home screen, the about screen, the controls page, the
    // options overlay): the controller's B goes back only there, and does nothing in a match.
    std::function<bool()> menuShown;
    // The controller's Back (Select) button and F1: opens the controls page, or closes it. True when it did.
    std::function<bool()> toggleControls;

    // Typing (the online page's box for an address or a room code). While `typing` answers true, the keys that
    // type a character (letters, digits, punctuation, Space) type it and do nothing else, so W/A/S/D move no focus
    // and M mutes nothing; the window asks for typed text only then.
    std::function<bool()> typing;
    // Text typed, as the system composed it (UTF-8, perhaps more than one character). True when the box took it.
    std::function<bool(const std::string& utf8)> typeText;
    // Backspace, Enter and Esc while typing. True when the box took the key.
    std::function<bool(TextEdit edit)> editText;
};

}  // namespace platform
