// The camera: following the arrow, its height limit, and the pans to a figure.

#include "tests/support/MatchFixture.h"

using platform::Point;

class CameraTest : public MatchFixture {};

TEST_F(CameraTest, FollowingBringsTheArrowToTheScreenCentre) {
    startMatch(Mode::Two);
    struct Case {
        Point arrow;
        Point origin;
    } cases[] = {
        {{1000, 100}, {-760, 60}},
        // Never higher than half a screen below the top of the sky; followed sideways only.
        {{1000, -2000}, {-760, 1170}},
        {{1000, -1010}, {-760, 1170}},
        // Below the ground there is no limit.
        {{1000, 300}, {-760, -140}},
        // Nor sideways, past either end of the field.
        {{-300, 0}, {540, 160}},
    };
    for (const auto& c : cases) {
        match->followArrowAtLocation(c.arrow);
        EXPECT_EQ(match->gameView_->frame(), platform::Rect(c.origin.x, c.origin.y, 5000, 800)) << c.arrow.y;
        // At once, not gliding.
        EXPECT_EQ(match->gameView_->presentationCenter(), match->gameView_->center());
    }
}

TEST_F(CameraTest, NoFollowingOnceTheMatchIsOver) {
    startMatch(Mode::Two);
    match->setHealth(0, 1);
    const platform::Rect ended = match->gameView_->frame();
    match->followArrowAtLocation({1000, 100});
    EXPECT_EQ(match->gameView_->frame(), ended);
}

TEST_F(CameraTest, ShooterGetsItsArrowBackOnceTheFlyingOneHasCleared) {
    startMatch(Mode::Practice);
    auto red = figure(0);
    match->fireArrow();
    ASSERT_TRUE(red->arrowView()->isHidden());
    const Point o = red->bowOrigin();
    match->followArrowAtLocation({o.x - 25 + 60.9f, o.y});
    EXPECT_TRUE(red->arrowView()->isHidden());
    match->followArrowAtLocation({o.x - 25 + 61, o.y});
    EXPECT_FALSE(red->arrowView()->isHidden());
}

TEST_F(CameraTest, EndOfShotPansToTheNextShooterOverOneSecond) {
    startMatch(Mode::Two);
    auto blue = figure(1);
    blue->setFrame(platform::Rect(2600, 150, 80, 145));
    match->fireArrow();
    flyOut();
    // Where the arrow left the camera; the pan starts from there.
    const Point from = match->gameView_->presentationCenter();
    advance(1.2);
    EXPECT_EQ(match->gameView_->frame(), platform::Rect(-2400, 0, 5000, 800));
    const Point to = match->gameView_->center();
    advance(0.5);
    const Point midway = match->gameView_->presentationCenter();
    EXPECT_NE(midway, from);
    EXPECT_NE(midway, to);
    advance(0.51);
    EXPECT_EQ(match->gameView_->presentationCenter(), to);
}
