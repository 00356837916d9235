// Aiming by touch: the drag's length is the power, its direction reversed the shot.

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/support/MatchFixture.h"

using platform::Point;
using platform::Rect;

namespace {
constexpr float kPi = std::numbers::pi_v<float>;

float wrapped(float a) {
    const float twoPi = 2 * kPi;
    return std::fmod(std::fmod(a, twoPi) + twoPi, twoPi);
}
}  // namespace

class AimTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        startMatch(Mode::Two);
        advance(0.2);
    }

    // The ends of the aim line on the screen: its left and right ends carried through the transform, which acts
    // about the line's centre.
    Point lineAt(float x) const {
        const Point c = match->lineView_->center();
        const Point e = match->lineView_->transform().apply({x, 0});
        return {c.x + e.x, c.y + e.y};
    }
    Point lineStart() const { return lineAt(-50); }
    Point lineEnd() const { return lineAt(50); }
};

TEST_F(AimTest, DragGivesReadoutsLineAndHandOver) {
    const Point start{200, 200};
    struct Case {
        const char* name;
        Point finger;
        const char* angleText;
        const char* powerText;
        float power;      // handed to the figure
        float shotAngle;  // handed to the figure
        float lineLength;
        bool lineShown;
    } cases[] = {
        {"down-left 45", {150, 250}, "45.0\u02da", "70", std::sqrt(5000.f), 7 * kPi / 4, std::sqrt(5000.f), true},
        {"30 below the right", {200 + 50 * std::sqrt(3.f), 250}, "150.0\u02da", "100", 100, 7 * kPi / 6, 100, true},
        {"straight down", {200, 300}, "90.0\u02da", "100", 100, 3 * kPi / 2, 100, true},
        {"straight up", {200, 100}, "270.0\u02da", "100", 100, kPi / 2, 100, true},
        // The float nearest π lies just above it, which would read "-0.0˚"; a level shot reads 0.0˚.
        {"straight left", {100, 200}, "0.0\u02da", "100", 100, 0, 100, true},
        {"500 points", {500, 600}, "126.9\u02da", "300", 300, kPi + std::atan2(400.f, 300.f), 300, true},
        {"5 points", {205, 200}, "180.0\u02da", "5", 5, kPi, 5, false},
        {"exactly 10", {210, 200}, "180.0\u02da", "10", 10, kPi, 10, false},
    };
    for (const auto& c : cases) {
        down(start);
        EXPECT_FALSE(match->startLineNubView_->isHidden()) << c.name;
        EXPECT_EQ(match->startLineNubView_->frame(), platform::Rect(195, 195, 10, 10)) << c.name;
        move(c.finger);
        EXPECT_EQ(match->angleLabel_->text(), c.angleText) << c.name;
        EXPECT_EQ(match->powerLabel_->text(), c.powerText) << c.name;
        // The angle just below and to the right of the touch-down point (where the readouts go is tested below).
        EXPECT_EQ(match->angleLabel_->frame().center(), (Point{210, 210})) << c.name;
        EXPECT_FALSE(match->angleLabel_->isHidden()) << c.name;
        EXPECT_FALSE(match->powerLabel_->isHidden()) << c.name;
        EXPECT_EQ(!match->lineView_->isHidden(), c.lineShown) << c.name;
        EXPECT_EQ(!match->endLineNumbView_->isHidden(), c.lineShown) << c.name;
        EXPECT_EQ(match->endLineNumbView_->frame(), platform::Rect(c.finger.x - 5, c.finger.y - 5, 10, 10)) << c.name;
        const Point end = lineEnd();
        EXPECT_NEAR(std::hypot(end.x - start.x, end.y - start.y), c.lineLength, 1e-3) << c.name;
        const Point s = lineStart();
        EXPECT_NEAR(s.x, start.x, 1e-3) << c.name;
        EXPECT_NEAR(s.y, start.y, 1e-3) << c.name;

        // The figure takes the aim a tenth of a second after the move, not before.
        auto red = figure(0);
        advance(0.09);
        EXPECT_EQ(red->power(), 0) << c.name;
        advance(0.02);
        EXPECT_NEAR(red->power(), 1.5f * c.power, 1e-3) << c.name;
        EXPECT_NEAR(wrapped(red->angle()), wrapped(c.shotAngle), 1e-4) << c.name;

        // Lifting hides every mark; keep the shot from flying by releasing where the drag began.
        up(start);
        EXPECT_TRUE(match->startLineNubView_->isHidden()) << c.name;
        EXPECT_TRUE(match->lineView_->isHidden()) << c.name;
        EXPECT_TRUE(match->endLineNumbView_->isHidden()) << c.name;
        EXPECT_TRUE(match->angleLabel_->isHidden()) << c.name;
        EXPECT_TRUE(match->powerLabel_->isHidden()) << c.name;
        EXPECT_EQ(KSArrow::flyCount(), 0) << c.name;
        red->setArrowVisible(true);
    }
}

// The readouts go where the aim puts them (the angle centred 10 points right of and below the touch-down point, the
// power 25 points above the finger) when that is wholly on the screen and clear of the health strip, the options
// button and each other; else they go the shortest way to where they are.
TEST_F(AimTest, ReadoutsStayOnScreenClearOfTheStripAndTheButtonAndMoveNoFurtherThanThat) {
    // The keys draw from above the middle of the screen, their drag as long as the power (300 with Up held).
    auto keys = [](float degrees) {
        const double r = degrees * std::numbers::pi / 180;
        return Point(static_cast<float>(300 - 300 * std::cos(r)), static_cast<float>(120 + 300 * std::sin(r)));
    };
    struct Case {
        const char* name;
        Mode mode;
        Point start, finger;
        Point angle, power;  // the centres expected
    } cases[] = {
        // The power would cover the red bar, or lie below the screen: it stands just above the strip.
        {"keys, Up held", Mode::Two, {300, 120}, keys(45), {310, 130}, {keys(45).x, 280}},
        {"keys at 71 degrees, Up held", Mode::Two, {300, 120}, keys(71), {310, 130}, {keys(71).x, 280}},
        {"a drag towards the bottom edge", Mode::Two, {240, 150}, {200, 318}, {250, 160}, {200, 280}},
        // Practice shows no strip, so the same drag keeps its readout.
        {"the same in practice", Mode::Practice, {240, 150}, {200, 318}, {250, 160}, {200, 293}},
        {"the finger at the top", Mode::Two, {240, 200}, {250, 10}, {250, 210}, {250, 10}},
        // The angle comes in from the left edge; the power then steps below it rather than cover it.
        {"touch-down at the left edge", Mode::Two, {5, 100}, {60, 150}, {25, 110}, {60, 130}},
        // Below the button is nearer than to its left.
        {"the finger under the options button", Mode::Two, {300, 100}, {455, 50}, {310, 110}, {455, 45}},
        {"a short drag in the corner above the strip", Mode::Two, {460, 300}, {470, 310}, {455, 280}, {455, 260}},
        {"a drag in the open", Mode::Two, {300, 200}, {250, 225}, {310, 210}, {250, 200}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startMatch(c.mode);
        advance(0.2);
        down(c.start);
        move(c.finger);
        const auto& m = *match;
        const Rect angle = m.angleLabel_->frame(), power = m.powerLabel_->frame();
        for (const Rect& r : {angle, power}) {
            EXPECT_GE(r.minX(), 0);
            EXPECT_GE(r.minY(), 0);
            EXPECT_LE(r.maxX(), 480);
            EXPECT_LE(r.maxY(), 320);
            if (!m.healthView_->isHidden()) {
                EXPECT_FALSE(r.intersects(m.healthView_->frame()));
            }
            EXPECT_FALSE(r.intersects(m.optionsButton_->frame()));
        }
        EXPECT_FALSE(angle.intersects(power));
        EXPECT_NEAR(angle.center().x, c.angle.x, 1e-3);
        EXPECT_NEAR(angle.center().y, c.angle.y, 1e-3);
        EXPECT_NEAR(power.center().x, c.power.x, 1e-3);
        EXPECT_NEAR(power.center().y, c.power.y, 1e-3);
        up(c.start);
    }
}

TEST_F(AimTest, SlopeIsRoundedToAFloatBeforeItsArctangent) {
    // For this drag the rounding shows in the last bit: a slope kept in double (or an arctangent taken in
    // float) would hand the figure 5.49778223 instead.
    down({200, 200});
    move({102, 298});
    advance(0.11);
    EXPECT_EQ(figure(0)->angle(), 5.49778175f);
    EXPECT_EQ(match->angleLabel_->text(), "45.0\u02da");
}

// Touches far beyond the screen, at the edge of a float's range, still aim finitely or not at all: the figure
// never takes a NaN, and the shot that follows lands.
TEST_F(AimTest, PointsAtTheEdgeOfTheFloatRangeNeverAimTheFigureAtNaN) {
    const float big = std::numeric_limits<float>::max();
    const float inf = std::numeric_limits<float>::infinity();
    const std::pair<Point, Point> drags[] = {
        {{-big, -big}, {big, big}}, {{big, 0}, {-big, 0}}, {{200, 200}, {inf, 200}}, {{inf, inf}, {150, 250}}};
    for (auto [from, to] : drags) {
        down(from);
        move(to);
        advance(0.11);
        EXPECT_TRUE(std::isfinite(figure(0)->power())) << from.x << " to " << to.x;
        EXPECT_TRUE(std::isfinite(figure(0)->angle())) << from.x << " to " << to.x;
        up(to);
        advance(10);
        EXPECT_EQ(KSArrow::flyCount(), 0) << "every arrow lands";
    }
}

TEST_F(AimTest, LineStaysUpWhenTheFingerComesBack) {
    down({200, 200});
    move({260, 200});
    move({203, 200});
    EXPECT_FALSE(match->lineView_->isHidden());
    EXPECT_EQ(match->powerLabel_->text(), "3");
}

TEST_F(AimTest, CrossbowAlwaysShootsAt275) {
    auto red = figure(0);
    red->setBowType("crossbow");
    for (Point finger : {Point{150, 250}, Point{500, 600}}) {
        down({200, 200});
        move(finger);
        EXPECT_EQ(match->powerLabel_->text(), "275");
        const Point end = lineEnd();
        const float drag = std::fmin(std::hypot(finger.x - 200, finger.y - 200), 300.f);
        EXPECT_NEAR(std::hypot(end.x - 200, end.y - 200), drag, 1e-3) << "the line still follows the finger";
        up({200, 200});
    }
}

TEST_F(AimTest, ReleaseFiresOnlyBeyondTenPoints) {
    struct Case {
        Point release;
        bool fires;
    } cases[] = {{{200, 200}, false}, {{210, 200}, false}, {{210.01f, 200}, true}};
    for (const auto& c : cases) {
        down({200, 200});
        move({150, 250});
        advance(0.15);
        up(c.release);
        EXPECT_EQ(KSArrow::flyCount() != 0, c.fires) << c.release.x;
        flyOut();
        advance(1.3);
        // Two players: the banner waits for a touch.
        if (match->isPaused()) {
            down({1, 1});
            up({1, 1});
        }
    }
}

TEST_F(AimTest, TapShowsOnlyTheStartDot) {
    down({120, 80});
    EXPECT_FALSE(match->startLineNubView_->isHidden());
    EXPECT_TRUE(match->lineView_->isHidden());
    EXPECT_TRUE(match->angleLabel_->isHidden());
    up({120, 80});
    EXPECT_TRUE(match->startLineNubView_->isHidden());
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_EQ(match->startx(), 120);
    EXPECT_EQ(match->starty(), 80);
}

TEST_F(AimTest, AQuickReleaseLoosesWhatTheReadoutsShowed) {
    // Released at once: the figure has not yet taken the aim of the move, yet the arrow leaves with it.
    down({200, 200});
    move({150, 250});
    ASSERT_EQ(match->powerLabel_->text(), "70");
    up({150, 250});
    ASSERT_EQ(KSArrow::arrowsInFlight().size(), 1u);
    EXPECT_FLOAT_EQ(KSArrow::arrowsInFlight()[0]->power(), 1.5f * std::sqrt(5000.f));
    EXPECT_NEAR(wrapped(KSArrow::arrowsInFlight()[0]->angle()), 7 * kPi / 4, 1e-4);

    // And the late hand-over does not draw the bow again for an arrow already gone.
    advance(0.2);
    EXPECT_EQ(figure(0)->power(), 0);
}
