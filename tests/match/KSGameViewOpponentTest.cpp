// The computer opponent: ten steps of aim, the shot half a second later, and no touch in between.

#include <cmath>
#include <numbers>

#include "tests/support/MatchFixture.h"

using platform::Point;

namespace {
constexpr double kPi = std::numbers::pi;
}

class OpponentTest : public MatchFixture {
protected:
    std::shared_ptr<KSPlayer> blue;

    // Red has loosed (the turn passes with the release) and no end of shot is on its way, so the test
    // decides when the computer's move starts.
    void redHasShot() {
        startMatch(Mode::Computer);
        blue = figure(1);
        advance(0.2);
        figure(0)->releaseBow();
        ASSERT_EQ(KSPlayer::currentPlayer(), blue);
    }
};

TEST_F(OpponentTest, MoveStartsWithThePanAfterRedsShot) {
    startMatch(Mode::Computer);
    blue = figure(1);
    shoot({300, 150}, {250, 200});
    flyOut();
    EXPECT_FALSE(match->isOpponentsMove());
    advance(1.2);
    EXPECT_TRUE(match->isOpponentsMove());
    EXPECT_EQ(match->opponent_.lock(), blue);
    EXPECT_EQ(match->gameView_->frame().origin, (Point{panOriginFor(*blue), 0}));
    EXPECT_FALSE(match->isPaused()) << "no banner against the computer";
}

TEST_F(OpponentTest, TenStepsThenTheShotHalfASecondLater) {
    redHasShot();
    blue->setPower(150);
    const double t0 = platform::RunLoop::main().now();
    match->opponentsMove();
    EXPECT_EQ(match->targetPower_, 280);
    EXPECT_EQ(match->oldPower_, 100) << "the figure keeps 1.5 times what it was handed";
    EXPECT_GE(match->targetAngle_, static_cast<float>(1.12 * kPi));
    EXPECT_LE(match->targetAngle_, static_cast<float>(1.17 * kPi));
    EXPECT_FLOAT_EQ(match->oldAngle_, 3.1415927f) << "from its first pose no unwrapping is needed";

    float progress = 0;
    for (int step = 1; step <= 10; ++step) {
        platform::RunLoop::main().advanceTo(t0 + 0.1 * step);
        progress = static_cast<float>(progress + 0.1);
        EXPECT_EQ(match->targetAnimation_, progress) << step;
        EXPECT_TRUE(match->isOpponentsMove());
        // The aim reaches the figure a tenth later; from π it runs evenly to the target.
        platform::RunLoop::main().advanceTo(t0 + 0.1 * step + 0.05);
        platform::RunLoop::main().advanceTo(t0 + 0.1 * step + 0.1);
        if (step < 10) {
            const double t = progress;
            EXPECT_NEAR(blue->angle(), 3.1415927 * (1 - t) + t * match->targetAngle_, 1e-5) << step;
        }
    }
    EXPECT_EQ(match->targetAnimation_, 1.0000001f) << "summed in float the tenth step passes 1";
    EXPECT_NEAR(blue->power(), 1.5f * 280, 1e-3);
    EXPECT_NEAR(blue->angle(), match->targetAngle_, 1e-5);

    platform::RunLoop::main().advanceTo(t0 + 1.49);
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_TRUE(match->isOpponentsMove());
    platform::RunLoop::main().advanceTo(t0 + 1.5);
    ASSERT_EQ(KSArrow::flyCount(), 1);
    EXPECT_FALSE(match->isOpponentsMove());
    auto arrow = KSArrow::arrowsInFlight()[0];
    EXPECT_NEAR(arrow->power(), 420, 1e-3);
    EXPECT_NEAR(arrow->angle(), match->targetAngle_, 1e-5);
    EXPECT_EQ(arrow->color(), "blue");
    EXPECT_EQ(KSPlayer::currentPlayer(), figure(0));

    // The steps have stopped for good.
    platform::RunLoop::main().advanceTo(t0 + 2.5);
    EXPECT_EQ(match->targetAnimation_, 1.0000001f);
}

TEST_F(OpponentTest, BowSwingsTheShortWay) {
    struct Case {
        float from;
        double unwrapped;  // as a difference from `from`
    } cases[] = {{3.1415927f, 0}, {0.2f, 2 * kPi}, {7.0f, -2 * kPi}};
    for (const auto& c : cases) {
        redHasShot();
        blue->setAngle(c.from);
        const double t0 = platform::RunLoop::main().now();
        match->opponentsMove();
        EXPECT_FLOAT_EQ(match->oldAngle_, static_cast<float>(c.from + c.unwrapped)) << c.from;
        EXPECT_LE(std::fabs(match->targetAngle_ - match->oldAngle_), kPi) << c.from;
        if (c.from == 0.2f) {
            // Halfway the bow points up (around 3π/2 and beyond), not down through π/2.
            platform::RunLoop::main().advanceTo(t0 + 0.5);
            platform::RunLoop::main().advanceTo(t0 + 0.6);
            const double halfway = std::fmod(static_cast<double>(blue->angle()) + 2 * kPi, 2 * kPi);
            EXPECT_GT(halfway, 1.5 * kPi - 0.5);
            EXPECT_LT(halfway, 2 * kPi);
        }
    }
}

TEST_F(OpponentTest, UnwrapComparesTheFloatDifferenceWithPiInDouble) {
    // The same seed twice gives the same match and the same target, so the bow can be set up just half a turn
    // (as a float) away from it: float(π) lies above π, so that difference counts as more than half a turn.
    // For this seed the turned value also passes the second test (for some draws it rounds to just below -π
    // and the turn is taken back again).
    platform::seedRandom(1);
    redHasShot();
    match->opponentsMove();
    const float target = match->targetAngle_;
    float from = target - std::numbers::pi_v<float>;
    while (target - from > std::numbers::pi_v<float>) from = std::nextafter(from, 10.0f);
    while (target - from < std::numbers::pi_v<float>) from = std::nextafter(from, -10.0f);
    ASSERT_EQ(target - from, std::numbers::pi_v<float>);

    platform::seedRandom(1);
    redHasShot();
    blue->setAngle(from);
    match->opponentsMove();
    ASSERT_EQ(match->targetAngle_, target);
    EXPECT_EQ(match->oldAngle_, static_cast<float>(from + 2 * kPi)) << "the turn is added in double";
}

TEST_F(OpponentTest, AngleStaysInItsBandForManyDraws) {
    for (unsigned long long seed = 1; seed <= 30; ++seed) {
        platform::seedRandom(seed);
        redHasShot();
        match->opponentsMove();
        EXPECT_GE(match->targetAngle_, static_cast<float>(1.12 * kPi));
        EXPECT_LE(match->targetAngle_, static_cast<float>(1.17 * kPi));
    }
}

TEST_F(OpponentTest, NoTouchCountsWhileTheComputerMoves) {
    redHasShot();
    const double t0 = platform::RunLoop::main().now();
    match->opponentsMove();
    const float startx = match->startx();
    for (double t = 0.05; t < 1.5; t += 0.2) {
        passTime(t0 + t - platform::RunLoop::main().now());
        down({100, 100});
        move({200, 250});
        up({200, 250});
        down({455, 20});
        up({455, 20});
        EXPECT_EQ(match->startx(), startx);
        EXPECT_TRUE(match->startLineNubView_->isHidden());
        EXPECT_TRUE(match->angleLabel_->isHidden());
        EXPECT_FALSE(match->isOptions());
        EXPECT_EQ(KSArrow::flyCount(), 0);
    }
    passTime(t0 + 1.5 - platform::RunLoop::main().now());
    EXPECT_EQ(KSArrow::flyCount(), 1);
}

TEST_F(OpponentTest, HumanAimsAfterTheComputersArrowLands) {
    startMatch(Mode::Computer);
    advance(0.2);
    match->fireArrow();
    flyOut();
    advance(1.2);
    ASSERT_TRUE(match->isOpponentsMove());
    passTime(1.5);
    ASSERT_EQ(KSArrow::flyCount(), 1);
    flyOut();
    advance(1.2);
    EXPECT_FALSE(match->isOpponentsMove());
    EXPECT_EQ(KSPlayer::currentPlayer(), figure(0));
    down({100, 100});
    EXPECT_FALSE(match->startLineNubView_->isHidden());
}
