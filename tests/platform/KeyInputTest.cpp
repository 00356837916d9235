// The keyboard's commands on made-up key presses.

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/internal/KeyInput.h"

using namespace platform;

namespace {

using C = KeyCommand;

// Every row goes through translateKey alone, with no window or event queue, so a new key binding
// needs only a new row here.
TEST(KeyInput, KeysAreReadByTheirPlaceWithTheirModifiers) {
    struct Case {
        const char* what;
        // Rows that name only a scancode leave the modifiers and the repeat flag at their
        // defaults.
        KeyPress press;
        // An empty step stands for a press that does nothing. The second value is the fine-step
        // flag, which Shift sets for the aiming keys but not for Space.
        KeyStep step;
    };
    // Modifiers decide as much as the key does. Ctrl turns Q into Quit but takes M and Left out of
    // use, Alt turns Enter from Loose into ToggleFullScreen, and the logo key blocks even Ctrl+Q.
    // Caps Lock must be masked out, or every shortcut would fail while it is on. Repeats pass for
    // the aiming keys, while a held Space, F11 or Esc must not act again.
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
    // The whole step is compared, so a right command with a wrong fine flag fails too; the row's
    // text names the culprit and the loop goes on.
    for (const Case& c : cases) EXPECT_EQ(translateKey(c.press), c.step) << c.what;
}

TEST(KeyInput, OnlyKeyPressesAreRead) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    // The key's symbol is what a French layout puts there; its place is what counts.
    e.key.keysym.sym = SDLK_q;
    // SDL reports left and right Shift as separate bits. The press keeps the bits as they came,
    // and translateKey treats either side as Shift.
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    auto press = keyPressFrom(e);
    ASSERT_TRUE(press);
    // Had the symbol been used, this would be Q with Shift, which is no aiming key, and the turn
    // would be lost.
    EXPECT_EQ(press->scancode, SDL_SCANCODE_A);
    EXPECT_EQ(press->modifiers, KMOD_LSHIFT);
    EXPECT_TRUE(press->repeat);
    // Shift and repeat act together: the held key goes on turning, in fine steps.
    EXPECT_EQ(translateKey(*press), (KeyStep{C::TurnLeft, true}));
    // Only the type changes here, and the key fields still describe a valid press, so the type
    // alone must turn the event away. Otherwise letting go of a key would act a second time.
    e.type = SDL_KEYUP;
    EXPECT_FALSE(keyPressFrom(e));
    // SDL_Event is a union: for text input the same bytes belong to another member, so the type
    // has to be checked before any key field is read.
    e.type = SDL_TEXTINPUT;
    EXPECT_FALSE(keyPressFrom(e));
}

}  // namespace
