// The keys and pads as the game's commands: the stick's aim as a drag, whose pad aims for whom, a pad pulled out
// mid-aim, the menus' focus, and what a recording keeps of it all.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/App.h"
#include "platform/Pads.h"
#include "platform/Script.h"
#include "platform/internal/Controls.h"
#include "platform/internal/ScriptRecorder.h"
#include "tests/support/PlatformExpect.h"
#include "tests/support/ScratchFolder.h"

using namespace platform;

namespace {

using Touch = TouchAction::Kind;

// A game of made-up answers: a figure to aim from (300, 120) for `player`, or none; a menu, or none.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() {
        hooks_.keys.aimStart = [this]() -> std::optional<KeyAimStart> {
            if (!aimable_) return std::nullopt;
            return KeyAimStart{{300, 120}, 45, 100, player_};
        };
        hooks_.keys.backTap = [this] { return back_; };
        hooks_.keys.confirmTap = [this] { return confirm_; };
        hooks_.keys.menuShown = [this] { return menu_; };
        hooks_.keys.moveFocus = [this](FocusMove m, bool fine) {
            if (!menu_) return false;
            moves_.push_back({m, fine});
            return true;
        };
        hooks_.keys.focusTap = [this]() -> std::optional<Point> {
            if (!menu_) return std::nullopt;
            return Point(240, 200);
        };
        hooks_.keys.focusBack = [this] { return menu_ && focusBackAnswers_; };
        hooks_.keys.pointerUsed = [this] { ++pointerUsed_; };
        hooks_.keys.toggleControls = [this] { ++controlsToggled_; return true; };
        hooks_.toggleSound = [this] { ++soundToggled_; };
        sink_.touch = [this](const TouchAction& t) { touches_.push_back(t); };
        sink_.cancelTouch = [this] { ++cancelled_; };
        sink_.pointerHolds = [this] { return pointerHolds_; };
        sink_.command = [this](KeyCommand c) { commands_.push_back(c); };
        sink_.rumble = [this](int pad, float strength, double) { rumbles_.push_back({pad, strength}); };
    }

    Controls& controls(ScriptRecorder* recorder = nullptr) {
        if (!controls_) controls_ = std::make_unique<Controls>(hooks_, sink_, recorder);
        return *controls_;
    }
    void button(int pad, SDL_GameControllerButton b, double t = 0) {
        controls().pad({PadEvent::Kind::Button, pad, b, true}, t);
        controls().pad({PadEvent::Kind::Button, pad, b, false}, t);
    }
    void axis(int pad, SDL_GameControllerAxis a, int value, double t = 0) {
        controls().pad({PadEvent::Kind::Axis, pad, a, false, value}, t);
    }
    void stick(int pad, int x, int y, double t = 0) {
        axis(pad, SDL_CONTROLLER_AXIS_LEFTX, x, t);
        axis(pad, SDL_CONTROLLER_AXIS_LEFTY, y, t);
    }
    void add(int pad, PadLayout layout = PadLayout::Xbox) {
        PadEvent e{PadEvent::Kind::Add, pad};
        e.layout = layout;
        controls().pad(e, 0);
    }
    void press(SDL_Scancode sc, Uint16 mods = KMOD_NONE) {
        KeyPress p;
        p.scancode = sc;
        p.modifiers = mods;
        controls().key(p, true, 0);
        p.down = false;
        controls().key(p, false, 0);
    }

    GameHooks hooks_;
    Controls::Sink sink_;
    std::unique_ptr<Controls> controls_;
    bool aimable_ = true;
    int player_ = 0;
    bool menu_ = false;
    bool focusBackAnswers_ = false;
    bool pointerHolds_ = false;
    std::optional<Point> back_ = Point(470, 10);
    std::optional<Point> confirm_;
    std::vector<std::pair<FocusMove, bool>> moves_;
    std::vector<TouchAction> touches_;
    std::vector<KeyCommand> commands_;
    std::vector<std::pair<int, float>> rumbles_;
    int cancelled_ = 0, pointerUsed_ = 0, controlsToggled_ = 0, soundToggled_ = 0;
};

// The stick is where the finger would be, from where the drag began: pushed down and to the left, the shot goes
// up and to the right, as far as the push reaches past the dead zone.
TEST_F(ControlsTest, TheStickDrawsTheDragOfItsDirectionAndReach) {
    add(0);
    stick(0, -23170, 23170);  // full push, down-left at 45 degrees
    ASSERT_GE(touches_.size(), 2u);
    EXPECT_EQ(touches_.front(), (TouchAction{Touch::Began, {300, 120}}));
    const TouchAction last = touches_.back();
    EXPECT_EQ(last.kind, Touch::Moved);
    // Full travel is the longest drag the match reads, in the stick's own direction from the start.
    const float reach = std::hypot(last.point.x - 300, last.point.y - 120);
    EXPECT_NEAR(reach, KeyAim::kMaxPower, 0.5);
    EXPECT_LT(last.point.x, 300);
    EXPECT_GT(last.point.y, 120);
    EXPECT_NEAR(last.point.x - 300, -(last.point.y - 120), 0.5) << "at 45 degrees";

    // Half way, the drag is shorter, along the curve; still longer than the 10 points a shot needs.
    stick(0, -16384, 0);
    const float half = 300 - touches_.back().point.x;
    EXPECT_GT(half, 12);
    EXPECT_LT(half, KeyAim::kMaxPower / 2);
    EXPECT_NEAR(touches_.back().point.y, 120, 1e-3);

    // A looses it where it is; a stick inside its dead zone draws nothing.
    button(0, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(touches_.back().kind, Touch::Ended);
    EXPECT_FALSE(controls().holdsTouch());
    const size_t before = touches_.size();
    stick(0, 3000, -3000);
    EXPECT_EQ(touches_.size(), before);
}

// Let go, a stick springs back through smaller pulls to the middle: the aim it held before is the one kept, so
// that the A that follows looses what the player aimed.
TEST_F(ControlsTest, AStickLetGoKeepsTheAimItHeldBeforeItSprangBack) {
    add(0);
    stick(0, -30000, 10000, 1.0);
    const Point aimed = touches_.back().point;
    // The spring back, over 30 ms, two seconds later.
    stick(0, -15000, 5000, 3.00);
    stick(0, -6000, 2000, 3.01);
    stick(0, -1000, 300, 3.03);
    EXPECT_TRUE(controls().holdsTouch());
    expect::near(touches_.back().point, aimed);
    button(0, SDL_CONTROLLER_BUTTON_A, 3.5);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, aimed}));
}

// The D-pad steps as the arrow keys do, the shoulders turn finely, the triggers pull finely; B lets the string
// go back to where it went down (no shot); Start is the options button.
TEST_F(ControlsTest, TheDPadShouldersAndTriggersStepTheAimAndBLetsItGo) {
    add(0);
    button(0, SDL_CONTROLLER_BUTTON_DPAD_UP);  // 45 degrees, 110 points
    ASSERT_EQ(touches_.size(), 2u);
    const auto at = [](float degrees, float power) {
        const double r = degrees * expect::kPi / 180;
        return Point(static_cast<float>(300 - power * std::cos(r)), static_cast<float>(120 + power * std::sin(r)));
    };
    expect::near(touches_.back().point, at(45, 110));
    button(0, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    expect::near(touches_.back().point, at(47, 110));
    button(0, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    expect::near(touches_.back().point, at(46.5f, 110));
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    expect::near(touches_.back().point, at(46.5f, 111));
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);  // still pulled: no second step
    expect::near(touches_.back().point, at(46.5f, 111));
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    axis(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 20000);
    expect::near(touches_.back().point, at(46.5f, 110));
    button(0, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {300, 120}}));
    EXPECT_FALSE(controls().holdsTouch());
    // B in a match with nothing drawn opens nothing; Start taps the options button.
    const size_t before = touches_.size();
    button(0, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(touches_.size(), before);
    button(0, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(touches_.size(), before + 2);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {470, 10}}));
    button(0, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_EQ(controlsToggled_, 1);
    // Asked for mid-aim, the controls page lets the string go first.
    stick(0, -30000, 0);
    ASSERT_TRUE(controls().holdsTouch());
    button(0, SDL_CONTROLLER_BUTTON_BACK);
    EXPECT_FALSE(controls().holdsTouch());
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {300, 120}}));
    EXPECT_EQ(controlsToggled_, 2);
}

// A pad pulled out while it draws the string lets the aim go as a touch the system takes away does; the keys'
// aim is not the pad's to cancel.
TEST_F(ControlsTest, APadPulledOutMidAimCancelsItsTouch) {
    add(0);
    add(1);
    stick(0, -30000, 0);
    ASSERT_TRUE(controls().holdsTouch());
    controls().pad({PadEvent::Kind::Remove, 1}, 0);
    EXPECT_EQ(cancelled_, 0);
    controls().pad({PadEvent::Kind::Remove, 0}, 0);
    EXPECT_EQ(cancelled_, 1);
    EXPECT_FALSE(controls().holdsTouch());
    EXPECT_TRUE(connectedPads().empty());

    press(SDL_SCANCODE_UP);
    add(2);
    controls().pad({PadEvent::Kind::Remove, 2}, 0);
    EXPECT_EQ(cancelled_, 1);
    EXPECT_TRUE(controls().holdsTouch());
}

// Two players, one pad: it serves both, passed from hand to hand. Two pads: the first to aim on a player's turn
// is that player's, and the other cannot aim for them; the keys aim for anyone.
TEST_F(ControlsTest, EachPlayerHoldsTheirOwnPadAndTheOtherCannotAimForThem) {
    add(0);
    player_ = 0;
    button(0, SDL_CONTROLLER_BUTTON_A);  // looses at once
    ASSERT_EQ(touches_.size(), 3u);
    player_ = 1;
    button(0, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(touches_.size(), 6u) << "the only pad serves the second player too";
    EXPECT_EQ(connectedPads(), (std::vector<PadInfo>{{0, 0, PadLayout::Xbox}}));

    add(1, PadLayout::PlayStation);
    touches_.clear();
    button(0, SDL_CONTROLLER_BUTTON_DPAD_UP);
    stick(0, -30000, 0);
    button(0, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(touches_.empty()) << "with two pads, the first player's pad cannot aim the second's figure";
    button(1, SDL_CONTROLLER_BUTTON_DPAD_UP);
    EXPECT_EQ(touches_.size(), 2u);
    // Nor may the other pad take over or loose the drag that pad 1 holds.
    button(0, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(touches_.size(), 2u);
    button(1, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(touches_.size(), 3u);
    EXPECT_EQ(connectedPads(), (std::vector<PadInfo>{{0, 0, PadLayout::Xbox}, {1, 1, PadLayout::PlayStation}}));
    EXPECT_EQ(padLayoutInUse(), PadLayout::PlayStation);

    player_ = 0;
    touches_.clear();
    button(1, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(touches_.empty());
    press(SDL_SCANCODE_SPACE);
    EXPECT_EQ(touches_.size(), 3u) << "the keys aim for either player";

    // The computer's figure is no pad's: where the game offers no aim, no pad aims.
    aimable_ = false;
    touches_.clear();
    stick(0, -30000, 0);
    button(0, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(touches_.empty());
}

// In a menu the D-pad, the stick (once a push) and the shoulders (finely) move the focus, A picks and B goes
// back; the mouse hides the focus.
TEST_F(ControlsTest, InAMenuThePadMovesTheFocusAndPicks) {
    menu_ = true;
    aimable_ = false;
    add(0);
    button(0, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    stick(0, 0, 30000);
    stick(0, 0, 25000);  // still pushed: no second move
    stick(0, 0, 5000);
    stick(0, 30000, 0);
    button(0, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    const std::vector<std::pair<FocusMove, bool>> expected = {
        {FocusMove::Down, false}, {FocusMove::Down, false}, {FocusMove::Right, false}, {FocusMove::Left, true}};
    EXPECT_EQ(moves_, expected);
    EXPECT_EQ(lastInputDevice(), InputDevice::Pad);
    button(0, SDL_CONTROLLER_BUTTON_A);
    ASSERT_EQ(touches_.size(), 2u);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {240, 200}}));
    button(0, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {470, 10}})) << "B taps what Esc taps";
    focusBackAnswers_ = true;
    button(0, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(touches_.size(), 4u) << "a menu that answers B itself gets no tap";

    // The keys: Tab and Shift+Tab, the arrows with Shift finely, Enter picks.
    moves_.clear();
    press(SDL_SCANCODE_TAB);
    press(SDL_SCANCODE_TAB, KMOD_LSHIFT);
    press(SDL_SCANCODE_RIGHT, KMOD_RSHIFT);
    press(SDL_SCANCODE_W);
    const std::vector<std::pair<FocusMove, bool>> keys = {
        {FocusMove::Next, false}, {FocusMove::Previous, false}, {FocusMove::Right, true}, {FocusMove::Up, false}};
    EXPECT_EQ(moves_, keys);
    press(SDL_SCANCODE_RETURN);
    EXPECT_EQ(touches_.back(), (TouchAction{Touch::Ended, {240, 200}}));
    EXPECT_EQ(lastInputDevice(), InputDevice::Keys);
    controls().pointerUsed();
    EXPECT_EQ(pointerUsed_, 1);
    EXPECT_EQ(lastInputDevice(), InputDevice::Pointer);
}

// A finger or the mouse holding the touch keeps the keys and pads from starting a drag of their own.
TEST_F(ControlsTest, NoDragStartsWhileTheMouseHoldsTheTouch) {
    add(0);
    pointerHolds_ = true;
    stick(0, -30000, 0);
    button(0, SDL_CONTROLLER_BUTTON_DPAD_UP);
    button(0, SDL_CONTROLLER_BUTTON_A);
    press(SDL_SCANCODE_SPACE);
    press(SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(touches_.empty());
}

TEST_F(ControlsTest, RumbleReachesEveryPadUnlessTurnedOff) {
    add(0);
    add(3);
    rumblePads(0.5f, 0.2);
    EXPECT_EQ(rumbles_, (std::vector<std::pair<int, float>>{{0, 0.5f}, {3, 0.5f}}));
    controls().setRumble(false);
    rumblePads(1, 0.2);
    EXPECT_EQ(rumbles_.size(), 2u);
}

// A recording keeps the keys with the modifiers they were pressed with (M where a US keyboard has it, read on any
// layout by its letter) and every pad event, as lines the script parser reads back.
TEST_F(ControlsTest, ARecordingKeepsTheKeysWithTheirModifiersAndThePads) {
    ScratchFolder dir("controls-recording");
    ScriptRecorder recorder;
    ASSERT_TRUE(recorder.open((dir.path() / "r.txt").string(), 3));
    Controls& c = controls(&recorder);
    KeyPress down;
    down.scancode = SDL_SCANCODE_UP;
    down.modifiers = KMOD_LSHIFT;  // the window says Shift is held, whether or not its press was seen
    c.key(down, true, 1);
    down.down = false;
    c.key(down, false, 1.1);
    // The key printed M on a French keyboard, where a US one has the semicolon.
    KeyPress m;
    m.scancode = SDL_SCANCODE_SEMICOLON;
    m.keycode = SDLK_m;
    c.key(m, true, 2);
    // F11 and Ctrl+Q are the window's, not the game's: not recorded.
    KeyPress f11;
    f11.scancode = SDL_SCANCODE_F11;
    c.key(f11, true, 2.5);
    c.pad({PadEvent::Kind::Add, 0, 0, false, 0, PadLayout::Nintendo}, 3);
    c.pad({PadEvent::Kind::Axis, 0, SDL_CONTROLLER_AXIS_LEFTX, false, -20000}, 3.5);
    c.pad({PadEvent::Kind::Button, 0, SDL_CONTROLLER_BUTTON_A, true}, 4);
    recorder.close();
    std::ifstream in(dir.path() / "r.txt");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "seed 3\n"
              "1 key Left Shift down\n"
              "1 key Up down\n"
              "1.1 key Up up\n"
              "2 key Left Shift up\n"
              "2 key M down\n"
              "3 pad 0 add nintendo\n"
              "3.5 pad 0 axis leftx -20000\n"
              "4 pad 0 button a down\n");
    std::string error;
    EXPECT_TRUE(parseScript(text.str(), error)) << error;
    EXPECT_EQ(soundToggled_, 1);
}

}  // namespace
