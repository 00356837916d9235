// Health bars, the end of the match and the way home.

#include "tests/support/MatchFixture.h"

using platform::Point;
using platform::Rect;

// Drives setHealth on a running match and checks what follows from it: the bars, the end of the
// match, the camera's swing to player 1 and the return to the home view. Each case in the tables
// starts a match of its own, so one case's damage or ending can't leak into the next. Views are
// checked twice where they glide: the frame holds the final value at once, while the presentation
// values get there only as advance() moves time on. The last test builds its game without the
// fixture, because it needs one that has no players.
class HealthTest : public MatchFixture {};

TEST_F(HealthTest, BarsShrinkFromTheRightAndLoseTheirCaps) {
    struct Case {
        float health;
        int player;
        bool rightCap, leftCap;
        float width;
        bool over;
    } cases[] = {
        {100, 0, true, true, 182, false},
        {80, 0, false, true, 145.6f, false},
        {80, 1, false, true, 145.6f, false},
        {0.5f, 1, false, true, 0.91f, false},
        {0, 1, false, false, 0, true},
        {-10, 0, false, false, 0, true},
    };
    for (const auto& c : cases) {
        startMatch(Mode::Two);
        const bool red = c.player == 0;
        auto bar = red ? match->redHealthBar_ : match->blueHealthBar_;
        auto right = red ? match->redHealthRightCap_ : match->blueHealthRightCap_;
        auto left = red ? match->redHealthLeftCap_ : match->blueHealthLeftCap_;
        auto other = red ? match->blueHealthBar_ : match->redHealthBar_;
        match->setHealth(c.health, c.player);
        EXPECT_EQ(!right->isHidden(), c.rightCap) << c.health;
        EXPECT_EQ(!left->isHidden(), c.leftCap) << c.health;
        // The left edge stays at 10 or 288, so only the right edge moves. The width is 182 *
        // health / 100: 80 gives 145.6 and 0.5 gives 0.91, while -10 stops at 0 instead of going
        // negative.
        EXPECT_EQ(bar->frame(), Rect(red ? 10 : 288, 7, c.width, 14)) << c.health;
        EXPECT_EQ(other->frame().width(), 182) << "the other bar is untouched";
        EXPECT_EQ(match->isGameOver(), c.over) << c.health;
        // The fill glides to its new width; the caps change at once.
        advance(0.3);
        EXPECT_FLOAT_EQ(bar->presentationBounds().size.width, c.width) << c.health;
    }
}

TEST_F(HealthTest, EndOfMatchShowsTheResultAbovePlayerOne) {
    // Two people at one screen are told which of them won; against the computer the result is the person's.
    struct Case {
        Mode mode;
        int loser;
        const char* picture;
    } cases[] = {{Mode::Two, 1, "player1-wins.png"},
                 {Mode::Two, 0, "player2-wins.png"},
                 {Mode::Computer, 1, "you-win.png"},
                 {Mode::Computer, 0, "you-lose.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        startMatch(c.mode);
        // Takes the camera far from player 1 first, so that the swing back has a distance to
        // cover. It must come before setHealth, as a finished match no longer follows arrows.
        match->followArrowAtLocation({2800, -400});
        match->setHealth(0, c.loser);
        ASSERT_TRUE(match->isGameOver());
        EXPECT_EQ(match->gameView_->frame(), Rect(10, 0, 5000, 800)) << "centred on player 1";
        advance(0.5);
        EXPECT_NE(match->gameView_->presentationCenter(), match->gameView_->center()) << "a one-second swing";
        advance(0.51);
        EXPECT_EQ(match->gameView_->presentationCenter(), match->gameView_->center());

        // The prompt, then the result over it, both in the world on player 1's centre line.
        const auto& world = match->gameView_->subviews();
        // Ends the test if there are fewer than two subviews, since size() - 2 is unsigned and
        // would wrap round to a huge index.
        ASSERT_GE(world.size(), 2u);
        const auto& result = world[world.size() - 1];
        const auto& prompt = world[world.size() - 2];
        EXPECT_EQ(pictureOf(result), c.picture);
        EXPECT_EQ(pictureOf(prompt), "taptocontinue.png");
        // With the world's frame at x 10, the screen's centre at 240 falls on world x 240 - 10 =
        // 230.
        EXPECT_EQ(result->frame().center().x, 230);
        EXPECT_EQ(prompt->frame().center().x, 230);
        EXPECT_EQ(result->frame().y(), 50);
        EXPECT_EQ(prompt->frame().y(), 250);
        EXPECT_GT(result->frame().width(), 0) << "the picture was found";
    }
}

TEST_F(HealthTest, NextTouchAfterTheEndGoesHomeEvenDuringAFlight) {
    startMatch(Mode::Two);
    match->fireArrow();
    match->setHealth(-10, 1);
    std::weak_ptr<KSGameView> ended = match;
    // Gives up the test's own reference, so that the weak pointer expires only if nothing else
    // still holds the match.
    match.reset();
    down({240, 160});
    ASSERT_EQ(root->subviews().size(), 1u);
    EXPECT_EQ(root->subviews()[0], home);
    up({240, 160});
    advance(2);
    EXPECT_TRUE(ended.expired()) << "nothing keeps a finished match";
    EXPECT_EQ(KSArrow::flyCount(), 0);
}

TEST(HealthDeathTest, EndWithoutPlayerOneStopsWithFailure) {
    // The threadsafe style runs the test binary afresh for the child process, which is where the
    // exit happens.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::RunLoop::main().reset();
            auto game = KSGameView::create(Rect(0, 0, 480, 320));
            game->load();
            KSPlayer::initNewGame();
            game->setHealth(0, 1);
        },
        ::testing::ExitedWithCode(1), "player 1 not found.");
}
