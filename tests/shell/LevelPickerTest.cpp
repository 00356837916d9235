// The level picker between the Vs Computer board and the match: each board by a finger, by the keys and by a
// controller starts the match at its level and keeps the choice, the last choice is what the focus starts on,
// and Back, Esc and a controller's B go back to the menu.

#include <gtest/gtest.h>

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/App.h"
#include "platform/internal/Controls.h"
#include "platform/internal/PadEvent.h"
#include "shell/KSFocusHighlight.h"
#include "shell/KSLevelPicker.h"
#include "shell/KSMenus.h"
#include "shell/KSSettings.h"
#include "shell/KeyTargets.h"
#include "tests/support/LaunchedGame.h"

using platform::FocusMove;
using platform::PadEvent;
using platform::Point;
using namespace shelltest;

namespace {

class LevelPicker : public LaunchedGame {
protected:
    std::string focused() const { return KSMenus::focusedName().value_or("<hidden>"); }

    // Taps Vs Computer and lets the menu fade into the picker.
    std::shared_ptr<KSLevelPicker> openPicker() {
        tap(kComputerButton);
        advance(0.3);
        return home()->levelPicker();
    }

    // The menu as it is once Back's fade has run out: fully shown, the picker gone from the home screen.
    ::testing::AssertionResult backOnTheMenu() const {
        if (!homeShows() || match()) return ::testing::AssertionFailure() << "not the home screen";
        if (home()->levelPicker()) return ::testing::AssertionFailure() << "the picker still takes the touches";
        if (home()->rootView_->presentationAlpha() != 1.0f) return ::testing::AssertionFailure() << "the menu is faded";
        for (const auto& v : home()->subviews()) {
            if (std::dynamic_pointer_cast<KSLevelPicker>(v)) return ::testing::AssertionFailure() << "the picker stays";
        }
        return ::testing::AssertionSuccess();
    }

    platform::KeyTargets keys = kestrinKeyTargets();
};

const struct {
    Point board;
    KSComputerLevel level;
    const char* name;
} kBoards[] = {
    {kClassicBoard, KSComputerLevel::Classic, "classic"},
    {kEasyBoard, KSComputerLevel::Easy, "easy"},
    {kHardBoard, KSComputerLevel::Hard, "hard"},
    {kMasterBoard, KSComputerLevel::Master, "master"},
};

TEST_F(LevelPicker, VsComputerFadesIntoThePickerWhoseBoardsFadeOutToTheMatch) {
    tap(kComputerButton);
    advance(0.1);
    EXPECT_FALSE(home()->levelPicker()) << "the menu still answers while it fades";
    advance(0.2);
    auto picker = home()->levelPicker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(home()->rootView_->presentationAlpha(), 0.0f);
    EXPECT_EQ(picker->presentationAlpha(), 1.0f);
    EXPECT_EQ(home()->subviews()[1], picker) << "beneath the menu, over the loading picture";
    EXPECT_FALSE(match());

    // A tap between two boards, or on the menu's own boards' places outside the picker's, picks nothing.
    tap({240, 150});
    tap({100, 200});
    advance(0.5);
    EXPECT_FALSE(match());
    EXPECT_TRUE(home()->levelPicker());

    tap(kHardBoard);
    advance(0.1);
    EXPECT_FALSE(match()) << "the match waits for the picker's fade";
    EXPECT_LT(picker->presentationAlpha(), 1.0f);
    advance(0.2);
    auto m = match();
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->isAgainstComp());
    EXPECT_EQ(m->computerLevel(), KSComputerLevel::Hard);
    EXPECT_EQ(root()->subviews().size(), 1u);

    // After the match the menu comes back as it was, with no picker over or under it.
    m.reset();
    home()->takeBackControl();
    EXPECT_TRUE(backOnTheMenu());
}

TEST_F(LevelPicker, EachBoardByAFingerStartsItsLevelAndIsKept) {
    for (const auto& c : kBoards) {
        SetUp();
        // Another level was kept, so that keeping this one shows.
        KSSettings::current().computer =
            c.level == KSComputerLevel::Master ? KSComputerLevel::Easy : KSComputerLevel::Master;
        ASSERT_TRUE(openPicker());
        auto m = startComputer(c.board);
        ASSERT_TRUE(m) << c.name;
        EXPECT_EQ(m->computerLevel(), c.level) << c.name;
        EXPECT_EQ(KSSettings::current().computer, c.level) << c.name;
        TearDown();
    }
}

TEST_F(LevelPicker, TheFocusStartsOnTheLastChoiceShownAtOnceAfterTheKeys) {
    for (const auto& c : kBoards) {
        SetUp();
        KSSettings::current().computer = c.level;
        keys.moveFocus(FocusMove::Down, false);
        keys.moveFocus(FocusMove::Down, false);
        ASSERT_EQ(focused(), "vsComputer");
        tap(*keys.focusTap());
        advance(0.3);
        auto picker = home()->levelPicker();
        ASSERT_TRUE(picker);
        EXPECT_EQ(focused(), c.name) << "preselected and shown without a key more";
        auto ring = KSFocusHighlight::current();
        ASSERT_TRUE(ring);
        EXPECT_EQ(ring->superview(), picker.get());
        EXPECT_EQ(ring->frame(), KSFocusHighlight::ringFrame(KSLevelPicker::levelArea(c.level)));
        // Enter picks the last choice again.
        tap(*keys.focusTap());
        advance(0.5);
        ASSERT_TRUE(match());
        EXPECT_EQ(match()->computerLevel(), c.level);
        TearDown();
    }
    // After the mouse, the picker keeps its focus on the last choice, unseen until a key shows it.
    SetUp();
    KSSettings::current().computer = KSComputerLevel::Master;
    keys.pointerUsed();
    ASSERT_TRUE(openPicker());
    EXPECT_EQ(focused(), "<hidden>");
    EXPECT_FALSE(KSFocusHighlight::current());
    keys.moveFocus(FocusMove::Down, false);
    EXPECT_EQ(focused(), "master");
}

TEST_F(LevelPicker, DownAndEnterPickTheBoardsInTurn) {
    for (int downs = 0; downs < 4; ++downs) {
        SetUp();
        ASSERT_TRUE(openPicker());
        // The first key only shows the focus, on Classic here (nothing was kept).
        ASSERT_TRUE(keys.moveFocus(FocusMove::Down, false));
        ASSERT_EQ(focused(), "classic");
        for (int i = 0; i < downs; ++i) ASSERT_TRUE(keys.moveFocus(FocusMove::Down, false));
        EXPECT_EQ(focused(), kBoards[downs].name);
        const std::optional<Point> enter = keys.focusTap();
        ASSERT_TRUE(enter);
        EXPECT_EQ(KSLevelPicker::levelAt(*enter), kBoards[downs].level) << "Enter taps the focused board";
        tap(*enter);
        advance(0.5);
        ASSERT_TRUE(match());
        EXPECT_EQ(match()->computerLevel(), kBoards[downs].level);
        EXPECT_EQ(KSSettings::current().computer, kBoards[downs].level);
        TearDown();
    }
    // Down past Master goes round to the top of the column; Tab goes through every board and Back.
    SetUp();
    ASSERT_TRUE(openPicker());
    keys.moveFocus(FocusMove::Down, false);
    for (const char* name : {"easy", "hard", "master", "classic"}) {
        keys.moveFocus(FocusMove::Down, false);
        EXPECT_EQ(focused(), name);
    }
    for (const char* name : {"easy", "hard", "master", "back", "classic"}) {
        keys.moveFocus(FocusMove::Next, false);
        EXPECT_EQ(focused(), name);
    }
}

TEST_F(LevelPicker, BackEscAndAControllersBGoBackToTheMenu) {
    // Back's board, by a finger.
    ASSERT_TRUE(openPicker());
    tap(kLevelsBackBoard);
    EXPECT_FALSE(home()->levelPicker()) << "the menu answers at once";
    advance(0.5);
    EXPECT_TRUE(backOnTheMenu());
    EXPECT_EQ(KSSettings::current().computer, KSComputerLevel::Classic) << "Back keeps nothing";

    // Esc taps Back, and the focus is back on the board that opened the picker.
    ASSERT_TRUE(openPicker());
    EXPECT_FALSE(keys.focusBack()) << "the picker does not answer Esc itself";
    const std::optional<Point> esc = keys.backTap();
    ASSERT_TRUE(esc);
    EXPECT_TRUE(KSLevelPicker::isBackAt(*esc));
    tap(*esc);
    advance(0.5);
    EXPECT_TRUE(backOnTheMenu());
    EXPECT_EQ(focused(), "vsComputer");

    // Back during a pick's fade takes the pick back: no match comes.
    ASSERT_TRUE(openPicker());
    tap(kMasterBoard);
    advance(0.1);
    tap(kLevelsBackBoard);
    advance(1.0);
    EXPECT_TRUE(backOnTheMenu());

    // The menu works on as before: Vs Computer opens the picker again.
    ASSERT_TRUE(openPicker());
    EXPECT_TRUE(startComputer(kEasyBoard));
}

TEST_F(LevelPicker, AControllerPicksAndGoesBack) {
    platform::GameHooks hooks;
    hooks.keys = keys;
    platform::Controls::Sink sink;
    sink.touch = [this](const platform::TouchAction& t) {
        switch (t.kind) {
            case platform::TouchAction::Kind::Began: window->sendTouchBegan(t.point); break;
            case platform::TouchAction::Kind::Moved: window->sendTouchMoved(t.point); break;
            case platform::TouchAction::Kind::Ended: window->sendTouchEnded(t.point); break;
        }
    };
    sink.cancelTouch = [this] { window->sendTouchCancelled(); };
    sink.pointerHolds = [this] { return window->isTracking(); };
    platform::Controls controls(hooks, sink, nullptr);
    auto press = [&](SDL_GameControllerButton b) {
        const double t = platform::RunLoop::main().now();
        controls.pad({PadEvent::Kind::Button, 0, b, true}, t);
        controls.pad({PadEvent::Kind::Button, 0, b, false}, t);
        advance(0.05);
    };
    controls.pad({PadEvent::Kind::Add, 0}, 0);

    // The D-pad to Vs Computer and A, then B on the picker: back on the menu.
    for (auto b : {SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_A})
        press(b);
    advance(0.3);
    ASSERT_TRUE(home()->levelPicker());
    EXPECT_EQ(focused(), "classic");
    press(SDL_CONTROLLER_BUTTON_B);
    advance(0.5);
    EXPECT_TRUE(backOnTheMenu());
    EXPECT_EQ(focused(), "vsComputer");

    // A again, and down the boards to Master.
    press(SDL_CONTROLLER_BUTTON_A);
    advance(0.3);
    ASSERT_TRUE(home()->levelPicker());
    for (int i = 0; i < 3; ++i) press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    EXPECT_EQ(focused(), "master");
    press(SDL_CONTROLLER_BUTTON_A);
    advance(0.5);
    auto m = match();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->computerLevel(), KSComputerLevel::Master);
    EXPECT_EQ(KSSettings::current().computer, KSComputerLevel::Master);
}

}  // namespace
