// What the keys need of the match: where Esc and Enter tap, and where and from which aim the keys' drag starts.
// The keys act only through touches, so each answer is tried here by touching the window where it says.

#include <cmath>
#include <numbers>
#include <optional>

#include "platform/internal/KeyAim.h"
#include "tests/support/MatchFixture.h"

using platform::Point;

namespace {

// Where the keys' drag is for an aim: the string is drawn away from the shot, and screen y grows downwards.
Point drawnFor(const platform::KeyAimStart& aim, float degrees, float power) {
    const double r = degrees * std::numbers::pi / 180.0;
    return Point(static_cast<float>(aim.start.x - power * std::cos(r)), static_cast<float>(aim.start.y + power * std::sin(r)));
}

}  // namespace

class KeysTest : public MatchFixture {
protected:
    void tap(Point p) {
        down(p);
        up(p);
    }
    void flyOutAndSettle() {
        flyOut();
        advance(1.5);
    }
};

TEST_F(KeysTest, TheKeysAimOnlyWhereAFingerCould) {
    startMatch(Mode::Two);
    ASSERT_TRUE(match->keyAimStart());

    match->toggleOptions();
    EXPECT_FALSE(match->keyAimStart()) << "the options overlay is up";
    match->toggleOptions();
    EXPECT_FALSE(match->keyAimStart()) << "until it has faded out";
    advance(0.5);
    EXPECT_TRUE(match->keyAimStart());

    shoot({300, 150}, {250, 200});
    EXPECT_FALSE(match->keyAimStart()) << "an arrow flies";
    flyOutAndSettle();
    ASSERT_TRUE(match->isPaused());
    EXPECT_FALSE(match->keyAimStart()) << "a turn banner waits";
    tap(*match->confirmPoint());
    EXPECT_TRUE(match->keyAimStart());

    match->setHealth(0, 1);
    EXPECT_FALSE(match->keyAimStart()) << "the match is over";
}

TEST_F(KeysTest, TheComputersTurnTakesNoKeys) {
    startMatch(Mode::Computer);
    shoot({300, 150}, {250, 200});
    flyOut();
    // Down, and the computer has not started its move yet: its figure is not the keys' either.
    ASSERT_EQ(KSArrow::flyCount(), 0);
    ASSERT_FALSE(match->isOpponentsMove());
    EXPECT_FALSE(match->keyAimStart());
    advance(1.5);
    ASSERT_TRUE(match->isOpponentsMove());
    EXPECT_FALSE(match->keyAimStart());
}

TEST_F(KeysTest, TheDragStartsOnTheSideTheArrowFliesToFromTheAimTheArcherHolds) {
    startMatch(Mode::Two);
    auto red = figure(0);
    // Before red has aimed: 45 degrees up to the right, from the upper right.
    std::optional<platform::KeyAimStart> aim = match->keyAimStart();
    ASSERT_TRUE(aim);
    EXPECT_FLOAT_EQ(aim->degrees, 45);
    EXPECT_FLOAT_EQ(aim->power, 100);
    EXPECT_EQ(aim->start, (Point{300, 120}));

    // The keys' drag at 60 degrees and 150 points goes through the match's touch path and shoots as a finger's
    // would, handing the figure that aim.
    const Point drawn = drawnFor(*aim, 60, 150);
    down(aim->start);
    move(drawn);
    EXPECT_EQ(match->angleLabel_->text(), "60.0\u02da");
    EXPECT_EQ(match->powerLabel_->text(), "150");
    advance(0.15);
    EXPECT_NEAR(red->power(), 150 * 1.5f, 1e-2);
    up(drawn);
    EXPECT_EQ(KSArrow::flyCount(), 1);
    flyOutAndSettle();
    tap(*match->confirmPoint());

    // Blue has not aimed yet: 45 degrees up to the left, from the upper left.
    aim = match->keyAimStart();
    ASSERT_TRUE(aim);
    EXPECT_FLOAT_EQ(aim->degrees, 135);
    EXPECT_EQ(aim->start, (Point{180, 120}));
    shoot(aim->start, drawnFor(*aim, 150, 80));
    flyOutAndSettle();
    tap(*match->confirmPoint());

    // Red's turn again: the keys take up the aim red last held.
    aim = match->keyAimStart();
    ASSERT_TRUE(aim);
    EXPECT_NEAR(aim->degrees, 60, 0.01);
    EXPECT_NEAR(aim->power, 150, 0.01);
}

// Space with no drag drawn: the whole drag at once, down, a move and up in the same moment, looses the aim the keys
// start from with exactly that power and angle, though the figure's pose follows a tenth of a second behind.
TEST_F(KeysTest, SpaceAloneLoosesTheStartingAimAtOnce) {
    startMatch(Mode::Two);
    std::optional<platform::KeyAimStart> aim = match->keyAimStart();
    ASSERT_TRUE(aim);
    for (const platform::TouchAction& touch : platform::KeyAim().looseFrom(*aim)) {
        if (touch.kind == platform::TouchAction::Kind::Began) down(touch.point);
        else if (touch.kind == platform::TouchAction::Kind::Moved) move(touch.point);
        else up(touch.point);
    }
    ASSERT_EQ(KSArrow::flyCount(), 1);
    ASSERT_EQ(KSArrow::arrowsInFlight().size(), 1u);
    const auto arrow = KSArrow::arrowsInFlight().front();
    EXPECT_NEAR(arrow->power(), 100 * 1.5f, 1e-2);
    // 45 degrees up to the right, in the screen's turning (y downwards).
    EXPECT_NEAR(arrow->angle(), 7 * std::numbers::pi / 4, 1e-4);
}

TEST_F(KeysTest, EscTapsTheOptionsButtonWithTheButtonsGate) {
    startMatch(Mode::Two);
    const Point button = match->optionsButtonPoint();
    EXPECT_TRUE(platform::rectContainsPoint(match->optionsButton_->frame(), button));
    tap(button);
    EXPECT_TRUE(match->isOptions());
    tap(button);
    advance(0.5);
    EXPECT_FALSE(match->isOptions());

    // While a banner waits, a finger's tap on the button only takes the banner away (Esc taps nothing then).
    shoot({300, 150}, {250, 200});
    flyOutAndSettle();
    ASSERT_TRUE(match->isPaused());
    tap(button);
    EXPECT_FALSE(match->isPaused());
    EXPECT_FALSE(match->isOptions());
}

TEST_F(KeysTest, EnterTapsOnlyWhereATouchIsAwaited) {
    startMatch(Mode::Practice);
    EXPECT_FALSE(match->confirmPoint()) << "a tap would start a drag";
    match->setHealth(0, 1);
    ASSERT_TRUE(match->isGameOver());
    const std::optional<Point> confirm = match->confirmPoint();
    ASSERT_TRUE(confirm);
    // At the end of the match the tap goes home, as a finger's does.
    root->addSubview(home);
    home->removeFromSuperview();
    tap(*confirm);
    EXPECT_EQ(match->superview(), nullptr);
}
