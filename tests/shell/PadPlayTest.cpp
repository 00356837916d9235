// The game played with controllers made up through SDL's virtual joysticks, read as the window reads real ones:
// plugged in before and during the game, pulled out mid-aim, the stick's aim against a finger's drag, two pads
// in the two-player mode, and the computer's figure, which no pad aims.

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "flight/KSArrow.h"
#include "match/KSGameView.h"
#include "platform/App.h"
#include "platform/Pads.h"
#include "player/KSPlayer.h"
#include "shell/KeyTargets.h"
#include "tests/support/LaunchedGame.h"
#include "tests/support/VirtualPads.h"

using platform::Point;
using platform::TouchAction;

namespace {

class PadPlay : public shelltest::LaunchedGame {
protected:
    void SetUp() override {
        LaunchedGame::SetUp();
        pads_ = std::make_unique<padtest::VirtualPads>();
        if (pads_->realOnePresent()) GTEST_SKIP() << "a real controller is plugged into this machine";
        hooks_.keys = kestrinKeyTargets();
        hooks_.toggleSound = toggleGameSound;
        platform::Controls::Sink sink = platform::Controls::windowSink(*window);
        auto play = sink.touch;
        sink.touch = [this, play](const TouchAction& t) {
            touches_.push_back(t);
            play(t);
        };
        sink.rumble = [this](int pad, float strength, double seconds) {
            pads_->pads()->rumble(pad, strength, seconds);
        };
        controls_ = std::make_unique<platform::Controls>(hooks_, sink, nullptr);
    }
    void TearDown() override {
        controls_.reset();
        pads_.reset();
        LaunchedGame::TearDown();
    }

    void deliver() { pads_->deliver(*controls_, platform::RunLoop::main().now()); }
    void press(SDL_JoystickID pad, SDL_GameControllerButton b) {
        padtest::VirtualPads::button(pad, b, true);
        deliver();
        padtest::VirtualPads::button(pad, b, false);
        deliver();
    }
    void stick(SDL_JoystickID pad, int x, int y) {
        padtest::VirtualPads::axis(pad, SDL_CONTROLLER_AXIS_LEFTX, x);
        padtest::VirtualPads::axis(pad, SDL_CONTROLLER_AXIS_LEFTY, y);
        deliver();
    }
    // After a shot, until the next player may aim: the arrow at rest, the settling delay, the camera's pan.
    void waitForTheNextTurn() {
        waitForArrowsToRest();
        advance(3);
    }

    std::unique_ptr<padtest::VirtualPads> pads_;
    platform::GameHooks hooks_;
    std::unique_ptr<platform::Controls> controls_;
    std::vector<TouchAction> touches_;
    // What the pads' motors were asked; SDL asks them once more as it closes them, in TearDown.
    std::vector<int> rumbles_;
};

// A pad plugged in before the game looks for pads and one plugged in mid-match are both read, each with the lowest
// free number; one pulled out leaves the others theirs.
TEST_F(PadPlay, PadsPluggedInBeforeAndDuringTheGameAreRead) {
    const SDL_JoystickID first = pads_->attach();
    deliver();
    ASSERT_EQ(platform::connectedPads().size(), 1u);
    auto m = startMode(shelltest::kPracticeButton);
    ASSERT_TRUE(m);
    const SDL_JoystickID second = pads_->attach();
    deliver();
    ASSERT_EQ(platform::connectedPads().size(), 2u);
    pads_->detach(first);
    deliver();
    const std::vector<platform::PadInfo> left = platform::connectedPads();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].number, 1);
    // The one left plays: A looses the archer's aim at once.
    press(second, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(KSArrow::flyCount(), 1);
}

// The stick draws the drag of its direction and reach through the touch path: its arrow lands where a finger's
// drag between the same two points puts one.
TEST_F(PadPlay, TheSticksArrowLandsWhereTheSameDragPutsOne) {
    const SDL_JoystickID pad = pads_->attach();
    deliver();
    auto m = startMode(shelltest::kPracticeButton);
    ASSERT_TRUE(m);
    stick(pad, -22000, 14000);
    advance(0.2);
    press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_GE(touches_.size(), 3u);
    const Point from = touches_.front().point, to = touches_.back().point;
    EXPECT_EQ(touches_.back().kind, TouchAction::Kind::Ended);
    EXPECT_GT(from.x - to.x, 12) << "the string drawn towards the stick: the arrow flies the other way";
    ASSERT_EQ(KSArrow::flyCount(), 1);
    waitForTheNextTurn();
    // The stick is let go: the drag is over, and the stick springing back draws nothing.
    stick(pad, 0, 0);
    EXPECT_FALSE(window->isTracking());

    drag(from, to);
    ASSERT_EQ(KSArrow::flyCount(), 1) << "the finger's drag shot too";
    waitForTheNextTurn();
    const auto arrows = m->arrows_->subviews();
    ASSERT_EQ(arrows.size(), 2u);
    const auto* stickArrow = dynamic_cast<KSArrow*>(arrows[0].get());
    const auto* dragArrow = dynamic_cast<KSArrow*>(arrows[1].get());
    ASSERT_TRUE(stickArrow && dragArrow);
    EXPECT_EQ(stickArrow->trackedPoint(), dragArrow->trackedPoint());
}

// A pad pulled out while it draws the string lets the aim go as a touch the system takes away does: no arrow,
// and the archer lowers the bow.
TEST_F(PadPlay, APadPulledOutMidAimLoosesNothing) {
    const SDL_JoystickID pad = pads_->attach();
    deliver();
    auto m = startMode(shelltest::kPracticeButton);
    ASSERT_TRUE(m);
    stick(pad, -30000, 10000);
    advance(0.3);
    ASSERT_TRUE(window->isTracking());
    auto archer = KSPlayer::currentPlayer();
    ASSERT_TRUE(archer);
    EXPECT_GT(archer->power(), 0) << "the stick's aim reached the archer";
    pads_->detach(pad);
    deliver();
    EXPECT_FALSE(window->isTracking());
    advance(2);
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_TRUE(m->arrows_->subviews().empty());
    EXPECT_TRUE(platform::connectedPads().empty());
}

// Two players, two pads: the first pad that aims on a player's turn is theirs, and the other player's pad cannot
// aim for them; any pad's A dismisses the turn banner. A hit rumbles the pads.
TEST_F(PadPlay, InTheTwoPlayerModeEachPadAimsOnlyForItsPlayer) {
    const SDL_JoystickID red = pads_->attach(&rumbles_);
    const SDL_JoystickID blue = pads_->attach(&rumbles_);
    deliver();
    auto m = startMode(shelltest::kTwoPlayersButton);
    ASSERT_TRUE(m);
    ASSERT_EQ(KSPlayer::currentPlayer()->playerId(), 0);
    press(red, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(KSArrow::flyCount(), 1);
    waitForTheNextTurn();
    ASSERT_EQ(KSPlayer::currentPlayer()->playerId(), 1);
    ASSERT_TRUE(m->isPaused()) << "the second player's turn banner";
    press(red, SDL_CONTROLLER_BUTTON_A);
    EXPECT_FALSE(m->isPaused()) << "any pad's A dismisses the banner";
    advance(0.5);

    touches_.clear();
    stick(red, -30000, 0);
    press(red, SDL_CONTROLLER_BUTTON_DPAD_UP);
    press(red, SDL_CONTROLLER_BUTTON_A);
    stick(red, 0, 0);
    EXPECT_TRUE(touches_.empty()) << "the red player's pad cannot aim the blue archer";
    EXPECT_EQ(KSArrow::flyCount(), 0);
    press(blue, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(KSArrow::flyCount(), 1);
    const std::vector<platform::PadInfo> expected = {{0, 0, platform::PadLayout::Xbox}, {1, 1, platform::PadLayout::Xbox}};
    EXPECT_EQ(platform::connectedPads(), expected);

    // A hit, wherever it comes from, is felt on every pad.
    KSPlayer::players()[0]->hitPoint(Point(5, 60));
    EXPECT_EQ(rumbles_.size(), 2u);
}

// Against the computer no pad ever aims its figure: while it moves, the pads' sticks and buttons draw nothing.
TEST_F(PadPlay, NoPadAimsTheComputersFigure) {
    const SDL_JoystickID pad = pads_->attach();
    deliver();
    auto m = startMode(shelltest::kComputerButton);
    ASSERT_TRUE(m);
    press(pad, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(KSArrow::flyCount(), 1);
    waitForArrowsToRest();
    touches_.clear();
    // From the end of the shot through the computer's whole move, the pad tries everything it has.
    for (int i = 0; i < 40 && KSArrow::flyCount() == 0; ++i) {
        stick(pad, i % 2 ? -30000 : 20000, 9000);
        press(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        press(pad, SDL_CONTROLLER_BUTTON_A);
        advance(0.1);
    }
    stick(pad, 0, 0);
    EXPECT_TRUE(touches_.empty());
    EXPECT_EQ(KSArrow::flyCount(), 1) << "the computer shot its own arrow";
    EXPECT_EQ(KSPlayer::players().size(), 2u);
}

}  // namespace
