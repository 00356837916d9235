// A match owns what it scheduled and what it shot: once it is discarded nothing of it reaches the next one.

#include "tests/support/MatchFixture.h"

using platform::Point;

class LifetimeTest : public MatchFixture {
protected:
    // What a fresh match looks like for a few seconds when nothing of an older one interferes.
    void expectUntouched(const std::shared_ptr<KSGameView>& game) {
        auto red = figure(0);
        auto blue = figure(1);
        for (int i = 0; i < 4; ++i) {
            passTime(1.0);
            EXPECT_EQ(KSArrow::flyCount(), 0) << i;
            EXPECT_EQ(game->gameView_->frame().origin, (Point{0, 0})) << "no pan, " << i;
            EXPECT_TRUE(game->pausedView_->subviews().empty()) << "no banner, " << i;
            EXPECT_FALSE(game->isPaused()) << i;
            EXPECT_FALSE(game->isOpponentsMove()) << "no computer move, " << i;
            EXPECT_FALSE(game->isOptions()) << i;
            EXPECT_EQ(KSPlayer::currentPlayer(), red) << "no turn change, " << i;
            EXPECT_TRUE(game->arrows_->subviews().empty()) << i;
            if (blue) {
                EXPECT_FLOAT_EQ(blue->angle(), 3.1415927f) << i;
            }
        }
        EXPECT_EQ(game->timer(), 4) << "only this match's clock ticks it";
    }

    // The timers that outlive any match: the clouds of the home screen and the arrows' shared tick.
    size_t lastingTimers() const { return 1 + (KSArrow::isRunning() ? 1 : 0); }
};

TEST_F(LifetimeTest, MatchDiscardedMidFlight) {
    for (Mode mode : {Mode::Two, Mode::Computer, Mode::Practice}) {
        startMatch(mode);
        advance(0.2);
        shoot({300, 150}, {250, 200});
        passTime(0.3);
        ASSERT_EQ(KSArrow::flyCount(), 1);
        auto old = discardMatch();
        EXPECT_TRUE(old.expired()) << "nothing but the root view keeps a match";
        EXPECT_EQ(KSArrow::flyCount(), 0);
        EXPECT_EQ(platform::RunLoop::main().timerCount(), lastingTimers());

        expectUntouched(startMatch(mode));
    }
}

TEST_F(LifetimeTest, MatchDiscardedDuringTheSettlingDelay) {
    for (Mode mode : {Mode::Two, Mode::Computer}) {
        startMatch(mode);
        advance(0.2);
        shoot({300, 150}, {250, 200});
        flyOut();
        passTime(0.6);
        auto old = discardMatch();
        EXPECT_TRUE(old.expired());
        EXPECT_EQ(platform::RunLoop::main().timerCount(), lastingTimers());

        expectUntouched(startMatch(mode));
    }
}

TEST_F(LifetimeTest, MatchDiscardedWhileTheComputerAims) {
    // Once during the ten steps, once while the shot waits its half second.
    for (double into : {0.45, 1.2}) {
        startMatch(Mode::Computer);
        advance(0.2);
        shoot({300, 150}, {250, 200});
        flyOut();
        advance(1.2);
        ASSERT_TRUE(match->isOpponentsMove());
        passTime(into);
        auto old = discardMatch();
        EXPECT_TRUE(old.expired());
        EXPECT_EQ(platform::RunLoop::main().timerCount(), lastingTimers());

        expectUntouched(startMatch(Mode::Computer));
    }
}

TEST_F(LifetimeTest, HomeButtonDuringTheSettlingDelayThenAnotherModeAtOnce) {
    startMatch(Mode::Computer);
    advance(0.2);
    shoot({300, 150}, {250, 200});
    flyOut();
    passTime(0.2);
    // No flag is set while the shot settles, so the overlay opens.
    down({455, 20});
    up({455, 20});
    passTime(0.45);
    std::weak_ptr<KSGameView> old = match;
    match.reset();
    down({50, 285});
    up({50, 285});
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0], home);
    EXPECT_TRUE(old.expired());

    // The computer mode again, from the menu and the level picker, before the old shot's settling delay would
    // have ended.
    down({160, 170});
    up({160, 170});
    passTime(0.22);
    down({240, 126});
    up({240, 126});
    passTime(0.22);
    ASSERT_EQ(root->subviews().size(), 1u);
    auto next = std::dynamic_pointer_cast<KSGameView>(root->subviews()[0]);
    ASSERT_TRUE(next);
    EXPECT_EQ(KSGameView::currentGame(), next);
    EXPECT_EQ(next->mode(), "computer");
    auto red = figure(0);
    for (int i = 0; i < 3; ++i) {
        passTime(1.0);
        EXPECT_FALSE(next->isOpponentsMove()) << i;
        EXPECT_EQ(next->gameView_->frame().origin, (Point{0, 0})) << i;
        EXPECT_TRUE(next->pausedView_->subviews().empty()) << i;
        EXPECT_EQ(KSPlayer::currentPlayer(), red) << i;
        EXPECT_EQ(KSArrow::flyCount(), 0) << i;
    }
}

TEST_F(LifetimeTest, OldOverlayClosingDoesNotCloseTheNewOne) {
    startMatch(Mode::Two);
    match->showOptions();
    passTime(0.5);
    match->hideOptions();
    passTime(0.1);
    discardMatch();

    auto next = startMatch(Mode::Two);
    next->showOptions();
    passTime(0.5);
    EXPECT_TRUE(next->isOptions());
    EXPECT_FALSE(next->optionsScreen_->isHidden());
}

// Nothing outside the match tells the arrows which match they fly in: loading registers it, the next match
// takes its place, and a discarded match leaves no live link behind.
TEST_F(LifetimeTest, EachMatchRegistersItsOwnLinkForItsArrowsAndFigures) {
    auto sameObject = [](const std::weak_ptr<const void>& a, const std::shared_ptr<KSGameView>& b) {
        std::weak_ptr<const void> w = b;
        return !a.owner_before(w) && !w.owner_before(a);
    };
    KSMatchLink::setCurrent({});
    auto first = startMatch(Mode::Two);
    ASSERT_TRUE(KSMatchLink::current().isAlive());
    EXPECT_TRUE(sameObject(KSMatchLink::current().match, first));
    discardMatch();
    first.reset();
    EXPECT_FALSE(KSMatchLink::current().isAlive());
    EXPECT_FALSE(KSMatchLink::current().setHealth) << "a dead match leaves an empty link";

    auto second = startMatch(Mode::Practice);
    EXPECT_TRUE(sameObject(KSMatchLink::current().match, second));
    advance(0.2);
    shoot({300, 150}, {250, 200});
    auto arrows = KSArrow::arrowsInFlight();
    ASSERT_EQ(arrows.size(), 1u);
    EXPECT_TRUE(sameObject(arrows[0]->match().match, second));
}
