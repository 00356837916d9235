// The options overlay: its flag from the opening tap to 0.4 s after closing, and the touches it takes.

#include "tests/support/MatchFixture.h"

using platform::Point;

// Drives a two-player match through its options button on the virtual clock and checks who gets
// each touch. Setup starts the match and lets 0.2 s pass, then every test taps the button and
// advances time to just before or after a deadline. Touches the overlay receives are read from the
// fixture's log, while touches the match takes show up as aim marks, power or arrows.
class OptionsTest : public MatchFixture {
protected:
    const Point button{455, 20};
    void SetUp() override {
        MatchFixture::SetUp();
        startMatch(Mode::Two);
        advance(0.2);
    }
    // Matches only at the start of an entry, so "touch " with its trailing space counts beginnings
    // and leaves out the "touched" entries.
    size_t countLogged(const std::string& prefix) const {
        return static_cast<size_t>(std::count_if(log.begin(), log.end(),
                                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

TEST_F(OptionsTest, OpeningTapFadesTheOverlayInAndItsEndReachesTheScreen) {
    down(button);
    EXPECT_TRUE(match->isOptions());
    EXPECT_FALSE(match->optionsScreen_->isHidden());
    advance(0.19);
    EXPECT_EQ(match->optionsScreen_->presentationAlpha(), 0) << "the fade waits 0.2 s";
    up(button);
    EXPECT_EQ(countLogged("touched"), 1u);
    EXPECT_EQ(countLogged("touch "), 0u) << "the opening tap's beginning is the button's";
    // 0.19 + 0.21 puts the clock 0.40 s after the tap, when the fade must be complete.
    advance(0.21);
    EXPECT_EQ(match->optionsScreen_->presentationAlpha(), 1);
    EXPECT_TRUE(match->startLineNubView_->isHidden()) << "no aim began";
}

TEST_F(OptionsTest, ClosingKeepsTheTouchesUntilTheOverlayHasGone) {
    down(button);
    up(button);
    advance(1);
    // Drops the entries of the opening tap so the counts below belong to the closing one.
    log.clear();

    down(button);
    EXPECT_TRUE(match->isOptions());
    advance(0.2);
    up(button);
    EXPECT_EQ(countLogged("touched"), 1u) << "the closing tap's end still goes to the overlay";
    down({100, 100});
    EXPECT_EQ(countLogged("touch 100.000000,100.000000"), 1u);
    up({100, 100});
    EXPECT_TRUE(match->startLineNubView_->isHidden());

    // 0.2 + 0.19 = 0.39 s since the closing tap, still short of 0.4; the next 0.02 s crosses it.
    advance(0.19);
    EXPECT_TRUE(match->isOptions());
    advance(0.02);
    EXPECT_FALSE(match->isOptions());
    EXPECT_TRUE(match->optionsScreen_->isHidden());
    EXPECT_EQ(match->optionsScreen_->presentationAlpha(), 0);

    down({100, 100});
    EXPECT_FALSE(match->startLineNubView_->isHidden()) << "the match aims again";
}

TEST_F(OptionsTest, DragOverTheOpenOverlayNeitherAimsNorFires) {
    down(button);
    up(button);
    advance(0.5);
    down({100, 100});
    move({300, 250});
    // The figure follows a drag a tenth of a second late, so this wait gives a wrongly accepted
    // aim time to show in its power.
    advance(0.2);
    up({300, 250});
    EXPECT_TRUE(match->lineView_->isHidden());
    EXPECT_TRUE(match->angleLabel_->isHidden());
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_EQ(figure(0)->power(), 0);
}

TEST_F(OptionsTest, ClosingFromInsideGoesThroughTheMatch) {
    down(button);
    up(button);
    advance(0.5);
    // The overlay's close area sends hideOptions to the running match.
    down({350, 290});
    up({350, 290});
    EXPECT_TRUE(match->isOptions());
    advance(0.41);
    EXPECT_FALSE(match->isOptions());
    EXPECT_TRUE(match->optionsScreen_->isHidden());
}

TEST_F(OptionsTest, TapDuringOpeningStartsClosingAtOnce) {
    down(button);
    up(button);
    advance(0.1);
    down(button);
    up(button);
    // Read with no time passed since the second tap, which came 0.1 s into the opening, before the
    // 0.2 s fade delay had run out.
    EXPECT_EQ(match->optionsScreen_->alpha(), 0);
    advance(0.41);
    EXPECT_FALSE(match->isOptions());
}

TEST_F(OptionsTest, AnEarlierCloseDoesNotShutTheOverlayOpenedAfterIt) {
    down(button);
    up(button);
    advance(1);
    // Close, then tap the button again while closing: a second close is pending.
    down(button);
    up(button);
    advance(0.2);
    down(button);
    up(button);
    advance(0.25);
    ASSERT_FALSE(match->isOptions()) << "the first close has finished";
    // Open again before the second close would have fired.
    down(button);
    up(button);
    // Counting from the first close, the second was due at 0.2 + 0.4 = 0.6 s. The reopening came
    // at 0.45 s, so this wait runs to 0.95 s, well past that moment.
    advance(0.5);
    EXPECT_TRUE(match->isOptions());
    EXPECT_FALSE(match->optionsScreen_->isHidden());
    EXPECT_EQ(match->optionsScreen_->presentationAlpha(), 1);
}
