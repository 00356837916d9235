// The menus from the keys and a controller: the focus the arrows and Tab move on the home screen, the about
// screen and the controls page, the highlight that shows it after the keys were used and hides for the mouse,
// Enter's tap that is a finger's tap, Esc on the menu and the quit board, and the state line's focus and pads.

#include <optional>
#include <string>

#include "platform/App.h"
#include "platform/internal/Controls.h"
#include "shell/KSControlsPage.h"
#include "shell/KSFocusHighlight.h"
#include "shell/KSMenus.h"
#include "shell/KeyTargets.h"
#include "shell/StateLine.h"
#include "tests/support/LaunchedGame.h"

using platform::FocusMove;
using platform::Point;
using platform::Rect;
using namespace shelltest;

namespace {

class MenuFocus : public LaunchedGame {
protected:
    void TearDown() override {
        platform::clearQuitRequest();
        LaunchedGame::TearDown();
    }

    std::string focused() const { return KSMenus::focusedName().value_or("<hidden>"); }

    // Where the highlight lies, and whether it rings `area` (screen points) on top of `parent`.
    ::testing::AssertionResult ringsOn(const platform::View& parent, Rect area) const {
        auto ring = KSFocusHighlight::current();
        if (!ring) return ::testing::AssertionFailure() << "no highlight";
        if (ring->superview() != &parent) return ::testing::AssertionFailure() << "the highlight is elsewhere";
        if (parent.subviews().back() != ring) return ::testing::AssertionFailure() << "the highlight is not on top";
        const Rect want = KSFocusHighlight::ringFrame(area);
        if (ring->frame() != want)
            return ::testing::AssertionFailure() << "rings " << ring->frame().x() << "," << ring->frame().y() << " "
                                                 << ring->frame().width() << "x" << ring->frame().height();
        return ::testing::AssertionSuccess();
    }

    Rect boardOf(const std::string& name) const {
        for (const auto& item : home()->menuItems()) {
            if (item.name == name) return item.frame;
        }
        ADD_FAILURE() << "no board " << name;
        return {};
    }

    // The tap the platform makes for Enter.
    void enter() {
        const std::optional<Point> p = keys.focusTap();
        ASSERT_TRUE(p);
        tap(*p);
    }

    platform::KeyTargets keys = kestrinKeyTargets();
};

TEST_F(MenuFocus, TheFirstMoveShowsTheFocusAndLaterOnesGoRoundTheMenu) {
    EXPECT_EQ(focused(), "<hidden>");
    EXPECT_FALSE(KSFocusHighlight::current()) << "a mouse user sees no ring";
    EXPECT_TRUE(keys.menuShown());

    ASSERT_TRUE(keys.moveFocus(FocusMove::Down, false));
    EXPECT_EQ(focused(), "twoPlayers") << "shown where it was, not moved";
    EXPECT_TRUE(ringsOn(*home()->rootView_, boardOf("twoPlayers")));

    const struct {
        FocusMove move;
        const char* to;
    } steps[] = {
        {FocusMove::Down, "vsComputer"}, {FocusMove::Down, "practice"},    {FocusMove::Down, "online"},
        {FocusMove::Down, "about"},      {FocusMove::Down, "twoPlayers"},  // round to the top of the column
        {FocusMove::Up, "quit"},           {FocusMove::Up, "about"},       {FocusMove::Left, "quit"},
        {FocusMove::Right, "twoPlayers"}, {FocusMove::Left, "quit"},      {FocusMove::Down, "twoPlayers"},
        // Tab goes in reading order: the quit board at the top first, then the column, and round.
        {FocusMove::Previous, "quit"},    {FocusMove::Previous, "about"}, {FocusMove::Next, "quit"},
        {FocusMove::Next, "twoPlayers"},  {FocusMove::Next, "vsComputer"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.to);
        EXPECT_TRUE(keys.moveFocus(step.move, false));
        EXPECT_EQ(focused(), step.to);
        EXPECT_TRUE(ringsOn(*home()->rootView_, boardOf(step.to)));
    }
}

TEST_F(MenuFocus, EnterTapsTheFocusedBoardAsAFingerWouldAndTheMenuComesBackFocusedOnIt) {
    keys.moveFocus(FocusMove::Down, false);
    keys.moveFocus(FocusMove::Down, false);
    ASSERT_EQ(focused(), "vsComputer");
    ASSERT_TRUE(platform::rectContainsPoint(home()->humanVcomputer_, *keys.focusTap()));
    enter();
    EXPECT_EQ(home()->pendingFade_, "humanvcomputer-fade") << "the fade a finger's tap starts";
    advance(0.5);
    // The level picker, focused on the last choice and shown at once, whose Enter picks as a tap would.
    ASSERT_TRUE(home()->levelPicker());
    EXPECT_EQ(focused(), "classic");
    enter();
    advance(0.1);
    EXPECT_TRUE(homeShows()) << "the match waits for the fade, as it does after a finger's tap";
    advance(0.4);
    auto m = match();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isAgainstComp());
    EXPECT_FALSE(keys.menuShown()) << "in a match the arrows aim";
    EXPECT_FALSE(keys.moveFocus(FocusMove::Left, false));
    EXPECT_FALSE(keys.focusTap());
    EXPECT_EQ(focused(), "<hidden>");

    m.reset();
    home()->takeBackControl();
    EXPECT_EQ(focused(), "vsComputer") << "back on the board that started the match, shown at once";
    EXPECT_TRUE(ringsOn(*home()->rootView_, boardOf("vsComputer")));
}

TEST_F(MenuFocus, EscOnTheMenuFocusesTheQuitBoardWhoseTapQuits) {
    EXPECT_TRUE(keys.focusBack());
    EXPECT_EQ(focused(), "quit") << "asks nothing, only focuses";
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_TRUE(ringsOn(*home()->rootView_, boardOf("quit")));
    EXPECT_FALSE(keys.backTap()) << "Esc taps nothing on the menu";

    enter();
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_TRUE(logged("quit"));
    platform::clearQuitRequest();

    // A finger or the mouse reaches it too, where it is drawn.
    ASSERT_TRUE(home()->quitBoard_->isShown());
    EXPECT_EQ(home()->quitBoard_->convertPointToView(home()->quitBoard_->bounds().center(), nullptr),
              home()->quit_.center());
    tap(home()->quit_.center());
    EXPECT_TRUE(platform::quitRequested());
    platform::clearQuitRequest();

    // While the about screen shows, the quit board is gone with the menu's artwork and a tap there is nothing.
    tap(kAboutButton);
    advance(0.5);
    tap(home()->quit_.center());
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_TRUE(home()->isAboutShown());
}

TEST_F(MenuFocus, OnTheAboutScreenEscGoesBackToTheMenuFocusedOnTheAboutBoard) {
    tap(kAboutButton);
    advance(0.5);
    EXPECT_FALSE(keys.focusBack()) << "the about screen answers Esc through its close button";
    EXPECT_EQ(focused(), "controls");
    EXPECT_TRUE(ringsOn(*home()->rootView_, home()->controls_));
    keys.moveFocus(FocusMove::Up, false);
    EXPECT_EQ(focused(), "close");
    enter();
    advance(0.5);
    EXPECT_FALSE(home()->isAboutShown());
    EXPECT_EQ(focused(), "about") << "the menu's focus is on the board that opened the about screen";
}

TEST_F(MenuFocus, ThePointerHidesTheHighlightAndTheFocusStaysWhereItWas) {
    keys.moveFocus(FocusMove::Next, false);
    keys.moveFocus(FocusMove::Next, false);
    ASSERT_EQ(focused(), "vsComputer");
    keys.pointerUsed();
    EXPECT_EQ(focused(), "<hidden>");
    EXPECT_FALSE(KSFocusHighlight::current());
    EXPECT_FALSE(keys.focusTap()) << "Enter on a hidden focus picks nothing";
    EXPECT_TRUE(homeShows());
    EXPECT_TRUE(home()->pendingFade_.empty());
    EXPECT_EQ(focused(), "vsComputer") << "it only showed the focus";

    // A finger's tap puts the focus on the board it tapped, hidden.
    keys.pointerUsed();
    tap(kAboutButton);
    advance(0.5);
    EXPECT_FALSE(KSFocusHighlight::current());
    ASSERT_TRUE(keys.backTap());
    tap(*keys.backTap());
    advance(0.5);
    keys.moveFocus(FocusMove::Up, false);
    EXPECT_EQ(focused(), "about");
}

TEST_F(MenuFocus, TheControlsPageOpensFromTheAboutScreenAndClosesBackToIt) {
    tap(kAboutButton);
    advance(0.5);
    tap(home()->controls_.center());
    auto page = KSMenus::controlsPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isDescendantOf(window.get()));
    EXPECT_TRUE(keys.menuShown());
    keys.moveFocus(FocusMove::Down, false);
    EXPECT_EQ(focused(), "close");
    EXPECT_FALSE(keys.moveFocus(FocusMove::Down, false) && focused() != "close") << "its only item";
    ASSERT_TRUE(keys.backTap());
    EXPECT_EQ(*keys.backTap(), page->closePoint());
    EXPECT_FALSE(keys.focusBack());

    // Touches anywhere else on it reach nothing below it: the mode boards lie under the page.
    tap(kTwoPlayersButton);
    advance(0.5);
    EXPECT_TRUE(homeShows());
    EXPECT_TRUE(KSMenus::controlsPage());

    enter();
    EXPECT_FALSE(KSMenus::controlsPage());
    EXPECT_FALSE(page->superview());
    EXPECT_TRUE(home()->isAboutShown());
    EXPECT_EQ(focused(), "controls");
    EXPECT_TRUE(ringsOn(*home()->rootView_, home()->controls_));

    // F1 opens it and closes it again, from the menu too.
    tap(*keys.backTap());
    advance(0.5);
    ASSERT_TRUE(keys.toggleControls());
    EXPECT_TRUE(KSMenus::controlsPage());
    EXPECT_EQ(focused(), "close");
    ASSERT_TRUE(keys.toggleControls());
    EXPECT_FALSE(KSMenus::controlsPage());
    EXPECT_EQ(focused(), "about");
}

TEST_F(MenuFocus, TheControlsPageOverAMatchTakesItsTouchesAndItsKeys) {
    auto m = startMode(kTwoPlayersButton);
    ASSERT_TRUE(m);
    advance(0.5);
    ASSERT_TRUE(keys.toggleControls());
    ASSERT_TRUE(KSMenus::controlsPage());
    EXPECT_TRUE(keys.menuShown());
    EXPECT_TRUE(keys.moveFocus(FocusMove::Left, false)) << "the arrows are the page's, not the aim's";
    EXPECT_EQ(focused(), "close");

    drag({300, 150}, {250, 200});
    advance(0.5);
    EXPECT_EQ(KSArrow::flyCount(), 0) << "no shot under the page";
    EXPECT_EQ(KSPlayer::currentPlayer()->power(), 0);

    tap(*keys.backTap());
    EXPECT_FALSE(KSMenus::controlsPage());
    EXPECT_FALSE(keys.menuShown());
    EXPECT_EQ(*keys.backTap(), m->optionsButtonPoint()) << "Esc is the options button again";
}

TEST_F(MenuFocus, TheStateLineNamesTheFocusWhileItShowsAndThePads) {
    auto has = [](const std::string& part) { return stateLineJson().find(part) != std::string::npos; };
    EXPECT_TRUE(has(",\"focus\":null,\"pads\":[],\"computer\":null"));
    keys.focusBack();
    EXPECT_TRUE(has(",\"focus\":\"quit\",\"pads\":[],\"computer\":null"));
    keys.pointerUsed();
    EXPECT_TRUE(has("\"focus\":null"));

    platform::GameHooks hooks;
    hooks.keys = keys;
    platform::Controls::Sink sink;
    sink.touch = [this](const platform::TouchAction& t) {
        if (t.kind == platform::TouchAction::Kind::Began) window->sendTouchBegan(t.point);
        if (t.kind == platform::TouchAction::Kind::Moved) window->sendTouchMoved(t.point);
        if (t.kind == platform::TouchAction::Kind::Ended) window->sendTouchEnded(t.point);
    };
    platform::Controls controls(hooks, sink, nullptr);
    controls.pad({platform::PadEvent::Kind::Add, 0}, 0);
    controls.pad({platform::PadEvent::Kind::Add, 2, 0, false, 0, platform::PadLayout::PlayStation}, 0);
    EXPECT_TRUE(has("\"pads\":[{\"pad\":0,\"player\":null},{\"pad\":2,\"player\":null}],\"computer\":null"))
        << stateLineJson();

    // The pad that shoots on the red player's turn becomes the red player's.
    ASSERT_TRUE(startMode(kTwoPlayersButton));
    advance(0.5);
    controls.pad({platform::PadEvent::Kind::Button, 2, SDL_CONTROLLER_BUTTON_A, true}, 1);
    ASSERT_EQ(KSArrow::flyCount(), 1);
    EXPECT_TRUE(has("\"pads\":[{\"pad\":0,\"player\":null},{\"pad\":2,\"player\":0}],\"computer\":null"))
        << stateLineJson();
}

}  // namespace
