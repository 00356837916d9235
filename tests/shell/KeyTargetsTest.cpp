// Where the keys' touches go on each screen of the launched game: nothing on the menu, the about screen's close
// button, and in a match the options button, the banner and the drag's start; a match gone home takes no keys.
// And M, the game's one sound switch, the same as the options overlay's tick on every screen.

#include <string>

#include "shell/KeyTargets.h"
#include "shell/StateLine.h"
#include "tests/support/LaunchedGame.h"

using platform::Point;
using namespace shelltest;

namespace {

class KeyTargets : public LaunchedGame {
protected:
    platform::KeyTargets keys = kestrinKeyTargets();
};

TEST_F(KeyTargets, EscOnTheHomeScreenIsNothingAndOnTheAboutScreenClosesIt) {
    EXPECT_FALSE(keys.backTap()) << "the menu has nothing for Esc";
    EXPECT_FALSE(keys.confirmTap());
    EXPECT_FALSE(keys.aimStart());
    tap(kAboutButton);
    advance(0.5);
    const std::optional<Point> close = keys.backTap();
    ASSERT_TRUE(close);
    tap(*close);
    advance(0.5);
    EXPECT_TRUE(home()->aboutscreen_->isHidden());
    EXPECT_FALSE(keys.backTap());
}

TEST_F(KeyTargets, InAMatchTheKeysGoToItAndAfterItNoMore) {
    auto m = startMode(kTwoPlayersButton);
    ASSERT_TRUE(m);
    advance(0.5);
    ASSERT_TRUE(keys.backTap());
    EXPECT_EQ(*keys.backTap(), m->optionsButtonPoint());
    ASSERT_TRUE(keys.aimStart());
    EXPECT_FALSE(keys.confirmTap());

    // Esc's tap opens the overlay, and Esc's tap again goes on to close it.
    tap(*keys.backTap());
    EXPECT_TRUE(m->isOptions());
    EXPECT_FALSE(keys.aimStart());
    tap(*keys.backTap());
    advance(0.5);
    EXPECT_FALSE(m->isOptions());

    // Home from the overlay: the match is gone from the screen, and the keys are the menu's again.
    m->toggleOptions();
    advance(0.5);
    home()->takeBackControl();
    EXPECT_TRUE(homeShows());
    EXPECT_FALSE(keys.aimStart());
    EXPECT_FALSE(keys.backTap());
    EXPECT_FALSE(keys.confirmTap());
}

// Esc stands for the options button only where the button opens or closes the overlay, or where a touch leaves a
// match that has ended. A turn banner waits for Space, Enter or a touch; in a flight the button answers nothing.
TEST_F(KeyTargets, EscTapsTheOptionsButtonOnlyWhereItOpensTheOverlayOrLeavesAnEndedMatch) {
    auto m = startMode(kTwoPlayersButton);
    ASSERT_TRUE(m);
    advance(0.5);
    EXPECT_TRUE(keys.backTap()) << "aiming";

    drag({300, 150}, {250, 200});
    ASSERT_NE(KSArrow::flyCount(), 0);
    EXPECT_FALSE(keys.backTap()) << "an arrow flies";
    waitForArrowsToRest();
    advance(1.5);
    ASSERT_TRUE(m->isPaused());
    EXPECT_FALSE(keys.backTap()) << "a turn banner waits";
    EXPECT_TRUE(m->isPaused());
    ASSERT_TRUE(keys.confirmTap());
    tap(*keys.confirmTap());
    EXPECT_FALSE(m->isPaused()) << "Space or Enter takes the banner away";
    EXPECT_TRUE(keys.backTap());

    m->setHealth(0, 1);
    ASSERT_TRUE(m->isGameOver());
    ASSERT_TRUE(keys.backTap()) << "the match is over";
    tap(*keys.backTap());
    EXPECT_TRUE(homeShows());
}

TEST_F(KeyTargets, EscDoesNothingWhileTheComputerMoves) {
    auto m = startMode(kComputerButton);
    ASSERT_TRUE(m);
    advance(0.5);
    drag({300, 150}, {250, 200});
    waitForArrowsToRest();
    advance(1.5);
    ASSERT_TRUE(m->isOpponentsMove());
    EXPECT_FALSE(keys.backTap());
}

TEST_F(KeyTargets, MAndTheOverlaysSoundTickAreOneSwitchOnEveryScreen) {
    auto soundOnLine = [] {
        const std::string line = stateLineJson();
        if (line.find("\"soundOn\":true") != std::string::npos) return std::string("on");
        if (line.find("\"soundOn\":false") != std::string::npos) return std::string("off");
        return line;
    };
    auto ambience = [] { return KSSoundManager::sounds().at("light-wind-and-birds-loop"); };

    // M on the home screen: no overlay yet, and the next match's shows the sound off.
    toggleGameSound();
    EXPECT_TRUE(logged("sound muted"));
    EXPECT_EQ(soundOnLine(), "off");
    auto m = startMode(kTwoPlayersButton);
    ASSERT_TRUE(m);
    auto options = m->optionsScreen_;
    EXPECT_FALSE(options->isSoundOn());
    EXPECT_EQ(options->sfxvolume(), 0.0f);
    EXPECT_EQ(ambience()->volume(), 0.0f);

    // The tick turns it on again; M then turns off what the tick turned on, and the tick shows it.
    tap(m->optionsButtonPoint());
    advance(0.5);
    const platform::Rect tick = options->soundfx_check_->frame();
    struct Step {
        const char* what;
        bool byM;
        bool on;
    };
    const Step steps[] = {{"the tick", false, true}, {"M", true, false}, {"the tick", false, true},
                          {"M", true, false},        {"M", true, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        if (step.byM)
            toggleGameSound();
        else
            tap(tick.center());
        EXPECT_EQ(options->isSoundOn(), step.on);
        EXPECT_EQ(soundOnLine(), step.on ? "on" : "off");
        EXPECT_FLOAT_EQ(options->sfxvolume(), step.on ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(ambience()->volume(), step.on ? 1.0f : 0.0f) << "the ambience follows";
        EXPECT_TRUE(ambience()->isPlaying());
        if (step.byM) {
            EXPECT_TRUE(logged(step.on ? "sound unmuted" : "sound muted"));
        }
    }
}

}  // namespace
