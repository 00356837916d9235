/*
 * Checks how a window finds the view under a point and how it delivers a touch from beginning to
 * end. The tests build small view trees over a receiver that fills the 480 by 320 window, then ask
 * for a hit directly or feed touch points to the window. Receivers note the calls they get, in
 * order and in their own coordinates, so a test can read back who was told what. The fixture
 * resets the test world before it makes the window and again after the test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// A snapshot of one touch call, its points worked out on arrival so that they can be compared once
// the touch is over.
struct Event {
    std::string kind;
    Point location;  // in the receiving view
    Point previous;
};

// A view that takes touches, as the match view and the home screen do.
class Receiver : public View {
public:
    using View::View;
    std::vector<Event> events;
    void touchesBegan(const TouchSet& t) override { note("began", t); }
    void touchesMoved(const TouchSet& t) override { note("moved", t); }
    void touchesEnded(const TouchSet& t) override { note("ended", t); }
    void touchesCancelled(const TouchSet& t) override { note("cancelled", t); }

private:
    void note(const char* kind, const TouchSet& t) {
        // A failed assertion returns from this function only: the event goes unrecorded and the
        // test runs on.
        ASSERT_EQ(t.touches.size(), 1u);
        events.push_back({kind, t.anyObject().locationInView(this), t.anyObject().previousLocationInView(this)});
    }
};

class TouchTest : public testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        window = Window::create();
        // Covers the whole window, so a point that misses the views a test adds lands here.
        screen = std::make_shared<Receiver>(Rect(0, 0, 480, 320));
        window->addSubview(screen);
    }
    // The window and screen are still alive at this point; they go with the fixture object, after
    // the reset.
    void TearDown() override { testworld::reset(); }
    std::shared_ptr<Window> window;
    std::shared_ptr<Receiver> screen;
};

}  // namespace

TEST_F(TouchTest, WindowIsTheBlackLogicalScreen) {
    EXPECT_EQ(window->frame(), Rect(0, 0, 480, 320));
    EXPECT_EQ(window->backgroundColor(), Color::black());
}

TEST_F(TouchTest, HitTestSkipsHiddenTransparentAndDisabledViewsAndFindsChildrenOutsideTheirParent) {
    // The controls layer is 320 wide but holds buttons beyond x 320.
    auto controls = View::create(Rect(0, 0, 320, 480));
    auto button = View::create(Rect(400, 10, 40, 40));
    screen->addSubview(controls);
    controls->addSubview(button);
    // The button covers x 400 to 440 and y 10 to 50 in the window, wholly outside its parent,
    // which ends at x 320. Being outside must not stop the search from going into the parent's
    // children.
    EXPECT_EQ(window->hitTest({410, 20}), button.get());
    EXPECT_EQ(window->hitTest({100, 100}), controls.get());
    EXPECT_EQ(window->hitTest({400, 300}), screen.get());

    // Added after the controls, so it lies in front of them and over the button.
    auto cover = View::create(Rect(390, 0, 90, 90));
    screen->addSubview(cover);
    EXPECT_EQ(window->hitTest({410, 20}), cover.get()) << "front to back";
    // Three ways of taking the cover out of hit testing, each undone before the next so that it is
    // tried alone. An alpha of 0.005 is not zero but counts as transparent.
    for (auto hide : std::vector<std::function<void(bool)>>{
             [&](bool on) { cover->setHidden(on); },
             [&](bool on) { cover->setAlpha(on ? 0.005f : 1); },
             [&](bool on) { cover->setUserInteractionEnabled(!on); },
         }) {
        hide(true);
        EXPECT_EQ(window->hitTest({410, 20}), button.get());
        hide(false);
    }
    // A hidden parent hides its children from touches too.
    controls->setHidden(true);
    EXPECT_EQ(window->hitTest({100, 100}), screen.get());
}

TEST_F(TouchTest, HitTestFollowsTransforms) {
    auto bar = View::create(Rect(200, 150, 80, 20));  // centre (240, 160)
    screen->addSubview(bar);
    // A quarter turn about the centre makes the bar 20 wide and 80 high, x 230 to 250 and y 120 to
    // 200. The first point below is inside only after the turn, the second only before it.
    bar->setTransform(AffineTransform::makeRotation(std::numbers::pi_v<float> / 2));
    EXPECT_EQ(window->hitTest({240, 195}), bar.get());
    EXPECT_EQ(window->hitTest({270, 160}), screen.get());
}

TEST_F(TouchTest, ATouchGoesToTheViewItBeganOnForItsWholeLife) {
    // Its origin is at x -100, so window x 50 is 150 in this view. It also lies under the second
    // finger at (300, 300), which would show up as a fifth event if it were let through.
    auto world = std::make_shared<Receiver>(Rect(-100, 0, 5000, 320));
    screen->addSubview(world);
    window->sendTouchBegan({50, 60});
    window->sendTouchMoved({70, 65});
    window->sendTouchBegan({300, 300});  // a second finger while one is down
    window->sendTouchMoved({90, 80});
    window->sendTouchEnded({95, 85});
    EXPECT_TRUE(screen->events.empty());
    ASSERT_EQ(world->events.size(), 4u);
    EXPECT_EQ(world->events[0].kind, "began");
    EXPECT_EQ(world->events[0].location, (Point{150, 60}));
    EXPECT_EQ(world->events[1].kind, "moved");
    EXPECT_EQ(world->events[1].location, (Point{170, 65}));
    EXPECT_EQ(world->events[1].previous, (Point{150, 60}));
    // The previous point is that of the first finger's last move, so the second finger left no
    // trace in the touch.
    EXPECT_EQ(world->events[2].previous, (Point{170, 65}));
    EXPECT_EQ(world->events[3].kind, "ended");
    EXPECT_EQ(world->events[3].location, (Point{195, 85}));
    EXPECT_EQ(world->events[3].previous, (Point{190, 80}));
    EXPECT_FALSE(window->isTracking());
}

TEST_F(TouchTest, PlainViewsPassTouchesToTheirSuperview) {
    auto picture = View::create(Rect(10, 10, 50, 50));
    auto part = View::create(Rect(5, 5, 10, 10));
    screen->addSubview(picture);
    picture->addSubview(part);
    // This hits the inner part, which covers 15 to 25 both ways in the window. The touch climbs
    // through the picture to the receiver, and its location is given in the receiver's
    // coordinates, not the part's.
    window->sendTouchBegan({20, 20});
    window->sendTouchEnded({25, 20});
    ASSERT_EQ(screen->events.size(), 2u);
    EXPECT_EQ(screen->events[0].location, (Point{20, 20}));
    EXPECT_EQ(screen->events[1].kind, "ended");
}

TEST_F(TouchTest, MovesAndEndsWithoutABeginningAreDropped) {
    window->sendTouchMoved({10, 10});
    window->sendTouchEnded({10, 10});
    window->sendTouchCancelled();
    EXPECT_TRUE(screen->events.empty());

    // Nothing under the finger: the touch goes nowhere.
    screen->setHidden(true);
    window->sendTouchBegan({10, 10});
    // Shown again before the end arrives: the window must go by what the beginning found and not
    // look for a view anew.
    screen->setHidden(false);
    window->sendTouchEnded({10, 10});
    EXPECT_TRUE(screen->events.empty());

    window->sendTouchBegan({10, 10});
    window->sendTouchCancelled();
    ASSERT_EQ(screen->events.size(), 2u);
    EXPECT_EQ(screen->events[1].kind, "cancelled");
    EXPECT_FALSE(window->isTracking());
}

TEST_F(TouchTest, AViewThatDiesDuringItsTouchGetsNoMore) {
    auto doomed = std::make_shared<Receiver>(Rect(0, 0, 100, 100));
    screen->addSubview(doomed);
    // Watches the view without keeping it alive. Removal drops the tree's reference and the reset
    // drops the test's, so the view expires only if the window does not own the view it is
    // tracking.
    std::weak_ptr<Receiver> weak = doomed;
    window->sendTouchBegan({10, 10});
    EXPECT_EQ(doomed->events.size(), 1u);
    doomed->removeFromSuperview();
    doomed.reset();
    ASSERT_TRUE(weak.expired());
    window->sendTouchMoved({20, 20});
    window->sendTouchEnded({20, 20});
    // The later points lie over the screen, but a touch whose view has died is not handed to what
    // was behind it.
    EXPECT_TRUE(screen->events.empty());
    EXPECT_FALSE(window->isTracking());
    window->sendTouchBegan({30, 30});
    EXPECT_EQ(screen->events.size(), 1u) << "the next touch starts afresh";
}

TEST_F(TouchTest, TouchLocationWithoutAViewIsTheScreenPoint) {
    // The current point comes first, then the previous one; with no view to convert to, both come
    // back as given.
    Touch touch({12, 34}, {5, 6});
    EXPECT_EQ(touch.locationInView(nullptr), (Point{12, 34}));
    EXPECT_EQ(touch.previousLocationInView(nullptr), (Point{5, 6}));
}
