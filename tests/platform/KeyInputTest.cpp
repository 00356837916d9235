// The keyboard's commands on made-up key presses, and the keys' drag that aims like a finger.

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/internal/KeyAim.h"
#include "platform/internal/KeyInput.h"
#include "tests/support/PlatformExpect.h"

using namespace platform;

namespace {

using C = KeyCommand;

TEST(KeyInput, KeysAreReadByTheirPlaceWithTheirModifiers) {
    struct Case {
        const char* what;
        KeyPress press;
        KeyStep step;
    };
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
    for (const Case& c : cases) EXPECT_EQ(translateKey(c.press), c.step) << c.what;
}

TEST(KeyInput, OnlyKeyPressesAreRead) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    // The key's symbol is what a French layout puts there; its place is what counts.
    e.key.keysym.sym = SDLK_q;
    e.key.keysym.mod = KMOD_LSHIFT;
    e.key.repeat = 1;
    auto press = keyPressFrom(e);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->scancode, SDL_SCANCODE_A);
    EXPECT_EQ(press->modifiers, KMOD_LSHIFT);
    EXPECT_TRUE(press->repeat);
    EXPECT_EQ(translateKey(*press), (KeyStep{C::TurnLeft, true}));
    e.type = SDL_KEYUP;
    EXPECT_FALSE(keyPressFrom(e));
    e.type = SDL_TEXTINPUT;
    EXPECT_FALSE(keyPressFrom(e));
}

using Touch = TouchAction::Kind;

TEST(KeyAim, TheFirstKeyPutsTheTouchDownAtTheStartAndDrawsAwayFromTheShot) {
    KeyAim aim;
    EXPECT_TRUE(aim.step({C::PowerUp}, std::nullopt).empty()) << "no drag where the game allows none";
    EXPECT_FALSE(aim.isHeld());

    const std::vector<TouchAction> first = aim.step({C::PowerUp}, KeyAimStart{{300, 120}, 0, 100});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (TouchAction{Touch::Began, {300, 120}}));
    // A level shot to the right is drawn straight to the left, 10 points further for the press.
    EXPECT_EQ(first[1].kind, Touch::Moved);
    expect::near(first[1].point, {190, 120});
    EXPECT_TRUE(aim.isHeld());

    // Held, the keys only move it; a later start is not asked for.
    const std::vector<TouchAction> turned = aim.step({C::TurnLeft}, KeyAimStart{{0, 0}, 90, 5});
    ASSERT_EQ(turned.size(), 1u);
    EXPECT_FLOAT_EQ(aim.degrees(), 2);
    EXPECT_FLOAT_EQ(aim.power(), 110);
    // Turned up, the string comes down: screen y grows downwards.
    EXPECT_GT(turned[0].point.y, 120);
    expect::near(turned[0].point, {300 - 110 * std::cos(2 * expect::kPi / 180), 120 + 110 * std::sin(2 * expect::kPi / 180)});
}

TEST(KeyAim, StepsTurnAndPullWithinTheMatchsRange) {
    struct Case {
        const char* what;
        float degrees, power;
        KeyStep step;
        float degreesAfter, powerAfter;
    };
    const Case cases[] = {
        {"Left turns towards the left", 45, 100, {C::TurnLeft}, 47, 100},
        {"Right turns towards the right", 45, 100, {C::TurnRight}, 43, 100},
        {"Shift turns half a degree", 45, 100, {C::TurnLeft, true}, 45.5f, 100},
        {"Up pulls 10 points", 45, 100, {C::PowerUp}, 45, 110},
        {"Down gives 10 back", 45, 100, {C::PowerDown}, 45, 90},
        {"Shift pulls 1 point", 45, 100, {C::PowerUp, true}, 45, 101},
        {"no drag longer than the match reads", 45, 295, {C::PowerUp}, 45, 300},
        {"no drag shorter than nothing", 45, 4, {C::PowerDown}, 45, 0},
        {"past straight right comes round below", 1, 50, {C::TurnRight}, 359, 50},
        {"a whole turn comes back to the start", 359, 50, {C::TurnLeft}, 1, 50},
    };
    for (const Case& c : cases) {
        KeyAim aim;
        aim.step({C::None}, KeyAimStart{{240, 160}, c.degrees, c.power});
        aim.step(c.step, std::nullopt);
        EXPECT_NEAR(aim.degrees(), c.degreesAfter, 1e-4) << c.what;
        EXPECT_NEAR(aim.power(), c.powerAfter, 1e-4) << c.what;
    }
}

TEST(KeyAim, ReleasingShootsWhereTheStringIsAndWithdrawingEndsAtTheStart) {
    KeyAim aim;
    EXPECT_FALSE(aim.release());
    EXPECT_FALSE(aim.withdraw());
    aim.step({C::PowerUp}, KeyAimStart{{180, 120}, 180, 40});
    const Point drawn = aim.point();
    auto up = aim.release();
    ASSERT_TRUE(up);
    EXPECT_EQ(*up, (TouchAction{Touch::Ended, drawn}));
    EXPECT_FALSE(aim.isHeld());
    EXPECT_FALSE(aim.release()) << "one release for one drag";

    aim.step({C::PowerUp}, KeyAimStart{{180, 120}, 180, 40});
    auto back = aim.withdraw();
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, (TouchAction{Touch::Ended, {180, 120}}));

    aim.step({C::PowerUp}, KeyAimStart{{180, 120}, 180, 40});
    aim.drop();
    EXPECT_FALSE(aim.isHeld());
    EXPECT_FALSE(aim.release()) << "a cancelled drag has no end";
}

}  // namespace
