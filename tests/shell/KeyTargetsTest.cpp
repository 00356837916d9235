// Where the keys' touches go on each screen of the launched game: nothing on the menu, the about screen's close
// button, and in a match the options button, the banner and the drag's start; a match gone home takes no keys.

#include "shell/KeyTargets.h"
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

}  // namespace
