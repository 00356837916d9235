// The keys' drag: a touch held down at a start point and drawn by the keys as a finger would draw the string.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "platform/internal/KeyAim.h"
#include "tests/support/PlatformExpect.h"

using namespace platform;

namespace {

using C = KeyCommand;
using Touch = TouchAction::Kind;

TEST(KeyAim, TheFirstKeyPutsTheTouchDownAtTheStartAndDrawsAwayFromTheShot) {
    // The same KeyAim is used down to the end of this test: the refused step must leave it not
    // held, or the next step would move the touch instead of putting it down.
    KeyAim aim;
    EXPECT_TRUE(aim.step({C::PowerUp}, std::nullopt).empty()) << "no drag where the game allows none";
    EXPECT_FALSE(aim.isHeld());

    const std::vector<TouchAction> first = aim.step({C::PowerUp}, KeyAimStart{{300, 120}, 0, 100});
    // The first step gives two actions in this order, the touch at the start and then the move to
    // the drawn point. The assertion stops the test before the indexing below could run past a
    // shorter list.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0], (TouchAction{Touch::Began, {300, 120}}));
    // A level shot to the right is drawn straight to the left, 10 points further for the press.
    EXPECT_EQ(first[1].kind, Touch::Moved);
    // The press counts on top of the starting pull: 100 + 10 = 110, and 300 - 110 = 190.
    expect::near(first[1].point, {190, 120});
    EXPECT_TRUE(aim.isHeld());

    // Held, the keys only move it; a later start is not asked for.
    const std::vector<TouchAction> turned = aim.step({C::TurnLeft}, KeyAimStart{{0, 0}, 90, 5});
    ASSERT_EQ(turned.size(), 1u);
    // The angle goes on from 0 to 2 and the pull stays at 110; had the second start been taken,
    // they would come from 90 and 5.
    EXPECT_FLOAT_EQ(aim.degrees(), 2);
    EXPECT_FLOAT_EQ(aim.power(), 110);
    // Turned up, the string comes down: screen y grows downwards.
    EXPECT_GT(turned[0].point.y, 120);
    // The touch lies opposite the shot, so the cosine part is subtracted from x and the sine part
    // added to y: about (190.07, 123.84).
    expect::near(turned[0].point, {300 - 110 * std::cos(2 * expect::kPi / 180), 120 + 110 * std::sin(2 * expect::kPi / 180)});
}

TEST(KeyAim, StepsTurnAndPullWithinTheMatchsRange) {
    struct Case {
        const char* what;
        float degrees, power;
        KeyStep step;
        float degreesAfter, powerAfter;
    };
    // The pull is held between 0 and 300, so 295 + 10 stops at 300 and 4 - 10 at 0. The angle
    // wraps instead: 1 - 2 gives 359, and 359 + 2 gives 1.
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
        // An empty command with a start puts the touch down without changing angle or pull, so the
        // next step's effect is measured alone. That step needs no start, as the touch is already
        // held.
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
    // The point is read while the drag is still held, to compare with the release. At 180 degrees
    // and a pull of 40 + 10 = 50 it lies to the right of the start, near (230, 120).
    const Point drawn = aim.point();
    auto up = aim.release();
    ASSERT_TRUE(up);
    EXPECT_EQ(*up, (TouchAction{Touch::Ended, drawn}));
    EXPECT_FALSE(aim.isHeld());
    EXPECT_FALSE(aim.release()) << "one release for one drag";

    aim.step({C::PowerUp}, KeyAimStart{{180, 120}, 180, 40});
    auto back = aim.withdraw();
    ASSERT_TRUE(back);
    // Ending on the start point leaves a drag of no length, whatever had been pulled before.
    EXPECT_EQ(*back, (TouchAction{Touch::Ended, {180, 120}}));

    aim.step({C::PowerUp}, KeyAimStart{{180, 120}, 180, 40});
    // Unlike release and withdraw, which hand back an Ended action, this leaves nothing to be sent
    // afterwards.
    aim.drop();
    EXPECT_FALSE(aim.isHeld());
    EXPECT_FALSE(aim.release()) << "a cancelled drag has no end";
}

TEST(KeyAim, LoosingWithNoDragHeldDrawsTheWholeDragAtOnceFromTheStartsAim) {
    KeyAim aim;
    // 45 degrees up to the right at 100 points: the string is drawn down to the left of the start.
    const std::vector<TouchAction> touches = aim.looseFrom(KeyAimStart{{300, 120}, 45, 100});
    ASSERT_EQ(touches.size(), 3u);
    const Point drawn{static_cast<float>(300 - 100 * std::cos(expect::kPi / 4)),
                      static_cast<float>(120 + 100 * std::sin(expect::kPi / 4))};
    EXPECT_EQ(touches[0], (TouchAction{Touch::Began, {300, 120}}));
    EXPECT_EQ(touches[1].kind, Touch::Moved);
    expect::near(touches[1].point, drawn);
    EXPECT_EQ(touches[2].kind, Touch::Ended);
    EXPECT_EQ(touches[2].point, touches[1].point);
    EXPECT_FALSE(aim.isHeld()) << "nothing is left held";

    aim.step({C::PowerUp}, KeyAimStart{{300, 120}, 45, 100});
    EXPECT_TRUE(aim.looseFrom(KeyAimStart{{300, 120}, 45, 100}).empty()) << "a held drag is released, not drawn again";
    EXPECT_TRUE(aim.isHeld());
}

}  // namespace
