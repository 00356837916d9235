// The keyboard's commands on made-up key presses.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/internal/KeyInput.h"

using namespace platform;

namespace {

using C = KeyCommand;

// Checks the two steps from an SDL event to a game command: keyPressFrom turns an event into a
// KeyPress, and translateKey turns that into a KeyStep, a command with a flag for fine steps. Two
// tests feed tables of hand-made presses straight to translateKey, so they need neither a window
// nor a keyboard. The last one fills in a real SDL_Event and follows it through both steps, with
// SDL's video started around the first reading because the keyboard layout is looked up there.
TEST(KeyInput, KeysAreReadByTheirPlaceWithTheirModifiers) {
    struct Case {
        const char* what;
        KeyPress press;
        // An empty step, written {} in the rows, means that the press gives no command.
        KeyStep step;
    };
    // Members are filled in order and those left out keep their defaults: a press is place,
    // modifiers, repeat, and a step is command, fine. These rows give no keycode or layout, so the
    // letter shortcuts here are found by place.
    const Case cases[] = {
        {"Esc", {SDL_SCANCODE_ESCAPE}, {C::Back}},
        {"Ctrl+Q", {SDL_SCANCODE_Q, KMOD_LCTRL}, {C::Quit}},
        {"right Ctrl+Q", {SDL_SCANCODE_Q, KMOD_RCTRL}, {C::Quit}},
        {"Q alone", {SDL_SCANCODE_Q}, {}},
        {"F11", {SDL_SCANCODE_F11}, {C::ToggleFullScreen}},
        {"Alt+Enter", {SDL_SCANCODE_RETURN, KMOD_LALT}, {C::ToggleFullScreen}},
        {"Alt+keypad Enter", {SDL_SCANCODE_KP_ENTER, KMOD_RALT}, {C::ToggleFullScreen}},
        {"Enter", {SDL_SCANCODE_RETURN}, {C::Loose}},
        {"keypad Enter", {SDL_SCANCODE_KP_ENTER}, {C::Loose}},
        {"Space", {SDL_SCANCODE_SPACE}, {C::Loose}},
        {"M", {SDL_SCANCODE_M}, {C::Mute}},
        {"Ctrl+M is not M", {SDL_SCANCODE_M, KMOD_LCTRL}, {}},
        {"F12", {SDL_SCANCODE_F12}, {C::Screenshot}},
        {"Left", {SDL_SCANCODE_LEFT}, {C::TurnLeft}},
        {"A, where a QWERTY keyboard has it", {SDL_SCANCODE_A}, {C::TurnLeft}},
        {"Right", {SDL_SCANCODE_RIGHT}, {C::TurnRight}},
        {"D", {SDL_SCANCODE_D}, {C::TurnRight}},
        {"Up", {SDL_SCANCODE_UP}, {C::PowerUp}},
        {"W", {SDL_SCANCODE_W}, {C::PowerUp}},
        {"Down", {SDL_SCANCODE_DOWN}, {C::PowerDown}},
        {"S", {SDL_SCANCODE_S}, {C::PowerDown}},
        {"Shift+Left turns finely", {SDL_SCANCODE_LEFT, KMOD_LSHIFT}, {C::TurnLeft, true}},
        {"Shift+W pulls finely", {SDL_SCANCODE_W, KMOD_RSHIFT}, {C::PowerUp, true}},
        {"Shift+Space is still Space", {SDL_SCANCODE_SPACE, KMOD_LSHIFT}, {C::Loose}},
        {"with Caps Lock on", {SDL_SCANCODE_ESCAPE, KMOD_CAPS}, {C::Back}},
        {"Ctrl+Left is the desktop's", {SDL_SCANCODE_LEFT, KMOD_LCTRL}, {}},
        {"the logo key with Left is the desktop's", {SDL_SCANCODE_LEFT, KMOD_LGUI}, {}},
        {"the logo key with Q is the desktop's", {SDL_SCANCODE_Q, KMOD_LCTRL | KMOD_LGUI}, {}},
        {"a held aiming key repeats", {SDL_SCANCODE_UP, KMOD_NONE, true}, {C::PowerUp}},
        {"a held arrow with Shift repeats finely", {SDL_SCANCODE_RIGHT, KMOD_LSHIFT, true}, {C::TurnRight, true}},
        {"a held Space looses once", {SDL_SCANCODE_SPACE, KMOD_NONE, true}, {}},
        {"a held F11 toggles once", {SDL_SCANCODE_F11, KMOD_NONE, true}, {}},
        {"a held Esc acts once", {SDL_SCANCODE_ESCAPE, KMOD_NONE, true}, {}},
        {"a letter without a job", {SDL_SCANCODE_X}, {}},
    };
    // EXPECT lets the remaining rows run after one fails, and the label says which one it was.
    for (const Case& c : cases) EXPECT_EQ(translateKey(c.press), c.step) << c.what;
}

// Made-up presses on four layouts: the letter on the key is what the layout gives it (its keycode), the place is
// where a US keyboard has that letter (its scancode).
TEST(KeyInput, LetterShortcutsFollowThePrintedLetterAndTheAimingKeysTheirPlace) {
    struct Case {
        const char* what;
        SDL_Scancode place;
        // SDL's keycode for a printing key is its Unicode code point, hence the bare hex values
        // for Cyrillic and Greek letters.
        SDL_Keycode letter;
        Uint16 modifiers;
        // Describes the whole layout, not this key. The French comma and the Greek semicolon are
        // both plain ASCII, yet the first must do nothing where a US keyboard has M, while the
        // second must still quit where it has Q.
        bool latinLayout;
        KeyStep step;
    };
    constexpr bool latin = true, cyrillic = false, greek = false;
    // One key can serve both rules: the French key at A's place, printed Q, quits with Ctrl but
    // turns left without it.
    const Case cases[] = {
        {"US: Ctrl+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LCTRL, latin, {C::Quit}},
        {"US: M", SDL_SCANCODE_M, SDLK_m, KMOD_NONE, latin, {C::Mute}},
        {"US: A aims", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, latin, {C::TurnLeft}},
        {"US: the semicolon is nothing", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, latin, {}},
        {"French: Ctrl and the key printed Q", SDL_SCANCODE_A, SDLK_q, KMOD_LCTRL, latin, {C::Quit}},
        {"French: Ctrl and the key printed A", SDL_SCANCODE_Q, SDLK_a, KMOD_LCTRL, latin, {}},
        {"French: the key printed M", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_NONE, latin, {C::Mute}},
        {"French: the key printed with a comma", SDL_SCANCODE_M, SDLK_COMMA, KMOD_NONE, latin, {}},
        {"French: the key printed Q aims where A is", SDL_SCANCODE_A, SDLK_q, KMOD_NONE, latin, {C::TurnLeft}},
        {"French: the key printed Z aims where W is", SDL_SCANCODE_W, SDLK_z, KMOD_NONE, latin, {C::PowerUp}},
        {"French: the key printed A is nothing alone", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, latin, {}},
        {"Dvorak: Ctrl and the key printed Q", SDL_SCANCODE_X, SDLK_q, KMOD_RCTRL, latin, {C::Quit}},
        {"Dvorak: Ctrl and the quote where Q is", SDL_SCANCODE_Q, SDLK_QUOTE, KMOD_RCTRL, latin, {}},
        {"Russian: Ctrl and the key where Q is", SDL_SCANCODE_Q, 0x439 /* й */, KMOD_LCTRL, cyrillic, {C::Quit}},
        {"Russian: the key where M is", SDL_SCANCODE_M, 0x44c /* ь */, KMOD_NONE, cyrillic, {C::Mute}},
        {"Russian: the key where A is aims", SDL_SCANCODE_A, 0x444 /* ф */, KMOD_NONE, cyrillic, {C::TurnLeft}},
        {"Russian: Ctrl and the key where A is", SDL_SCANCODE_A, 0x444, KMOD_LCTRL, cyrillic, {}},
        {"Russian: the comma key, where a US slash is", SDL_SCANCODE_SLASH, SDLK_PERIOD, KMOD_NONE, cyrillic, {}},
        {"Greek: Ctrl and the semicolon where Q is", SDL_SCANCODE_Q, SDLK_SEMICOLON, KMOD_LCTRL, greek, {C::Quit}},
        {"Greek: the key where M is", SDL_SCANCODE_M, 0x3bc /* μ */, KMOD_NONE, greek, {C::Mute}},
        {"a held M mutes once", SDL_SCANCODE_SEMICOLON, SDLK_m, KMOD_NONE, latin, {}},
    };
    for (const Case& c : cases) {
        KeyPress press{c.place, c.modifiers, false, c.letter, c.latinLayout};
        // The label is also input here: a row repeats exactly when its text begins with "a held",
        // so rewording a label can change what the row tests.
        press.repeat = std::string(c.what).starts_with("a held");
        EXPECT_EQ(translateKey(press), c.step) << c.what;
    }
}

TEST(KeyInput, OnlyKeyPressesAreRead) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    // The key's symbol is what a French layout puts there; for aiming, its place is what counts.
    e.key.keysym.sym = SDLK_q;
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    // SDL's own keyboard on its display-less driver is a US one: a layout with Latin letters.
    ASSERT_EQ(SDL_VideoInit("dummy"), 0) << SDL_GetError();
    // Has to run while SDL's video is up, since latinLayout depends on SDL's keyboard.
    auto press = keyPressFrom(e);
    // Comes before the ASSERT below, which leaves the test at once on failure and would otherwise
    // leave the video running.
    SDL_VideoQuit();
    ASSERT_TRUE(press);
    EXPECT_EQ(press->scancode, SDL_SCANCODE_A);
    EXPECT_EQ(press->keycode, SDLK_q);
    EXPECT_TRUE(press->latinLayout);
    EXPECT_EQ(press->modifiers, KMOD_LSHIFT);
    EXPECT_TRUE(press->repeat);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(translateKey(*press), (KeyStep{C::TurnLeft, true}));
    EXPECT_TRUE(press->down);
    // A release is a press too, going up: the held modifiers and keys follow it.
    e.type = SDL_KEYUP;
    // Video is already shut down here, so only the press's presence and direction are checked, not
    // its layout.
    ASSERT_TRUE(keyPressFrom(e));
    EXPECT_FALSE(keyPressFrom(e)->down);
    // SDL_Event is a union and the key's data is still in it, so the type alone must rule this
    // event out.
    e.type = SDL_TEXTINPUT;
    EXPECT_FALSE(keyPressFrom(e));
}

}  // namespace
