// The options overlay from the keys and a controller: it opens with its focus shown after the keys were used,
// the arrows step the volume slider, and Enter ticks, swaps the bow, picks a colour and closes as a finger does.

#include <cmath>
#include <string>

#include "shell/KSFocusHighlight.h"
#include "shell/KSMenus.h"
#include "shell/KeyTargets.h"
#include "tests/support/LaunchedGame.h"

using platform::FocusMove;
using platform::Point;
using namespace shelltest;

namespace {

// A two-player match whose overlay Esc opened after the keys were used in the match.
class OptionsFocus : public LaunchedGame {
protected:
    // A failed ASSERT in here makes gtest skip the test's body, so the tests may use game and
    // overlay without checking them first.
    void SetUp() override {
        LaunchedGame::SetUp();
        game = startMode(kTwoPlayersButton);
        ASSERT_TRUE(game);
        advance(0.5);
        // The match refuses the arrow, yet the press still counts as use of the keys, which is why
        // the overlay later opens with its focus shown.
        EXPECT_FALSE(keys.moveFocus(FocusMove::Up, false)) << "in a match the arrows aim";
        EXPECT_FALSE(keys.focusBack());
        // backTap() gives the point to press and presses nothing itself. It is checked before it
        // is dereferenced, and tap() then goes the way a finger would.
        ASSERT_TRUE(keys.backTap());
        tap(*keys.backTap());
        advance(0.5);
        overlay = game->optionsScreen_;
        ASSERT_TRUE(game->isOptions());
    }
    // The fixture lets go of its own references before the base class tears down, so they do not
    // keep the views alive through it.
    void TearDown() override {
        overlay.reset();
        game.reset();
        LaunchedGame::TearDown();
    }

    // A hidden focus becomes a name of its own, so one comparison covers both cases and a failure
    // prints which it was.
    std::string focused() const { return KSMenus::focusedName().value_or("<hidden>"); }
    // Presses the point that Enter stands for. Without such a point the ASSERT fails the test but
    // leaves just this helper, and the caller goes on.
    void enter() {
        const auto p = keys.focusTap();
        ASSERT_TRUE(p);
        tap(*p);
    }
    // Turns the knob's left edge back into a volume: x 81 is 0 and x 411 is 1, so x 378 gives 297
    // / 330 = 0.9.
    float knobPlace() const { return (overlay->soundfx_slider_knob_->frame().x() - 81) / 330; }
    float loopVolume() const { return KSSoundManager::sounds().at("light-wind-and-birds-loop")->volume(); }

    // Built with the fixture, before SetUp starts the game, so its functions have to find the
    // current screen at the time they are called.
    platform::KeyTargets keys = kestrinKeyTargets();
    std::shared_ptr<KSGameView> game;
    std::shared_ptr<KSOptionsScreen> overlay;
};

TEST_F(OptionsFocus, OpensWithItsFocusShownOnTheSlider) {
    EXPECT_TRUE(keys.menuShown());
    EXPECT_EQ(focused(), "volume");
    auto ring = KSFocusHighlight::current();
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->superview(), overlay.get()) << "the ring fades with the overlay";
    EXPECT_EQ(overlay->subviews().back(), ring);
}

TEST_F(OptionsFocus, TheArrowsStepTheSliderByATenthOrAHundredthAndStopAtItsEnds) {
    // The rows run on from one another, starting at full volume: 1, 0.9, 0.89, 0.99, then two
    // tenths that stop at 1, twelve that stop at 0, and three hundredths up to 0.03.
    const struct {
        FocusMove move;
        bool fine;
        int times;
        float volume;
    } steps[] = {
        {FocusMove::Left, false, 1, 0.9f},  {FocusMove::Left, true, 1, 0.89f}, {FocusMove::Right, false, 1, 0.99f},
        {FocusMove::Right, false, 2, 1.0f}, {FocusMove::Left, false, 12, 0.f}, {FocusMove::Right, true, 3, 0.03f},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.volume);
        // A press that finds the slider already at its end still returns true, so it counts as
        // handled.
        for (int i = 0; i < step.times; ++i) EXPECT_TRUE(keys.moveFocus(step.move, step.fine));
        EXPECT_EQ(focused(), "volume") << "left and right stay on the slider";
        EXPECT_NEAR(overlay->sfxvolume(), step.volume, 1e-5);
        EXPECT_NEAR(knobPlace(), step.volume, 1e-5) << "the knob stands where a drag to that volume leaves it";
        EXPECT_FLOAT_EQ(loopVolume(), overlay->sfxvolume()) << "the sounds follow";
    }
}

TEST_F(OptionsFocus, StepsFromWhereADragLeftTheKnobAndAHundredSmallStepsEndAtSilence) {
    const Point knob = overlay->soundfx_slider_knob_->frame().center();
    drag(knob, {knob.x - 50, knob.y});
    const float dragged = overlay->sfxvolume();
    // 50 of the 330 points of travel are 0.152, so the drag leaves about 0.848 and the next step
    // about 0.748.
    ASSERT_NEAR(dragged, 1 - 50 / 330.f, 1e-4);
    keys.moveFocus(FocusMove::Left, false);
    EXPECT_NEAR(overlay->sfxvolume(), dragged - 0.1f, 1e-4) << "a tenth down from where the drag left it";

    // From about 0.748 three tenths would reach 1.048. The comparison is exact, so the volume must
    // be set to the end itself and not merely near it.
    for (int i = 0; i < 3; ++i) keys.moveFocus(FocusMove::Right, false);
    ASSERT_EQ(overlay->sfxvolume(), 1.f) << "the top end stops the last step short";
    // A hundredth has no exact float, so plain repeated subtraction could leave a tiny remainder.
    // Both volume and knob must still land exactly on their lowest values.
    for (int i = 0; i < 100; ++i) keys.moveFocus(FocusMove::Left, true);
    EXPECT_EQ(overlay->sfxvolume(), 0.f);
    EXPECT_EQ(overlay->soundfx_slider_knob_->frame().x(), 81.f);
}

TEST_F(OptionsFocus, TheTickTurnsTheSoundOffAndTheSliderThenMovesInSilence) {
    keys.moveFocus(FocusMove::Previous, false);
    ASSERT_EQ(focused(), "sound");
    enter();
    EXPECT_FALSE(overlay->isSoundOn());
    EXPECT_FALSE(KSSoundManager::isSoundOn());
    // With the sound off the volume reads 0, while the knob keeps its place, as the steps below
    // show.
    EXPECT_EQ(overlay->sfxvolume(), 0.f);

    keys.moveFocus(FocusMove::Right, false);
    ASSERT_EQ(focused(), "volume");
    keys.moveFocus(FocusMove::Left, false);
    EXPECT_EQ(overlay->sfxvolume(), 0.f);
    EXPECT_NEAR(knobPlace(), 0.9f, 1e-5);

    // Ticking the sound on again takes the volume from where the knob was moved in silence, 0.9,
    // and not from the 1 it had before.
    keys.moveFocus(FocusMove::Previous, false);
    enter();
    EXPECT_TRUE(overlay->isSoundOn());
    EXPECT_NEAR(overlay->sfxvolume(), 0.9f, 1e-5);
}

TEST_F(OptionsFocus, EnterSwapsTheBowAndPicksTheColourOfTheFigureWhoseTurnItIs) {
    auto figure = KSPlayer::currentPlayer();
    ASSERT_TRUE(figure);
    keys.moveFocus(FocusMove::Down, false);
    ASSERT_EQ(focused(), "bow");
    // Enter on either bow swaps to the other type and does not choose the one under the focus: on
    // "bow" it gives the crossbow, on "crossbow" the bow.
    enter();
    EXPECT_EQ(figure->bowType(), "crossbow");
    keys.moveFocus(FocusMove::Right, false);
    ASSERT_EQ(focused(), "crossbow");
    enter();
    EXPECT_EQ(figure->bowType(), "bow");

    keys.moveFocus(FocusMove::Down, false);
    EXPECT_EQ(focused(), "green") << "the swatch below the crossbow";
    // Green is the last swatch, so the first step right wraps to red and five steps come back to
    // green. The two steps left after the loop then pass brown and reach blue.
    const char* const row[] = {"red", "black", "blue", "brown", "green"};  // round the row
    for (const char* colour : row) {
        keys.moveFocus(FocusMove::Right, false);
        EXPECT_EQ(focused(), colour);
    }
    keys.moveFocus(FocusMove::Left, false);
    keys.moveFocus(FocusMove::Left, false);
    ASSERT_EQ(focused(), "blue");
    enter();
    EXPECT_EQ(figure->color(), "blue");
    EXPECT_NE(overlay->players_.at("blue")->image()->path().find("blue_on"), std::string::npos);
}

TEST_F(OptionsFocus, CloseAndHomeAreTheOverlaysButtons) {
    // The overlay opens on the volume slider: one step back is the sound tick, the next wraps
    // round to close.
    keys.moveFocus(FocusMove::Previous, false);
    keys.moveFocus(FocusMove::Previous, false);
    ASSERT_EQ(focused(), "close") << "round from the top to the last button";
    enter();
    advance(0.5);
    EXPECT_FALSE(game->isOptions());
    EXPECT_FALSE(keys.menuShown());
    EXPECT_EQ(focused(), "<hidden>");

    // The overlay is opened a second time in the same match, with no arrow pressed since it
    // closed.
    tap(*keys.backTap());
    advance(0.5);
    EXPECT_EQ(focused(), "close") << "the overlay keeps its focus while the match lasts";
    keys.moveFocus(FocusMove::Left, false);
    ASSERT_EQ(focused(), "home");
    // No time is advanced after this press, so the home screen and its focus must be there as soon
    // as the tap returns.
    enter();
    EXPECT_TRUE(homeShows());
    EXPECT_EQ(focused(), "twoPlayers") << "the menu shows its focus at once, on the board that started the match";
}

}  // namespace
