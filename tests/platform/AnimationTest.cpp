/*
 * Checks how views animate by stepping the main run loop to chosen times and comparing each view's
 * set values with its presentation values, the ones on screen. Changes made between
 * beginAnimations and commitAnimations glide, and changes made outside a block show at once. The
 * fixture opens blocks whose did-stop calls are recorded with the loop's time, so a test can check
 * their order, their outcome and the moment they came. Times passed to advanceTo are absolute, so
 * every step in a test must be later than the one before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/View.h"
#include "platform/internal/Animation.h"
#include "tests/support/PlatformExpect.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

using expect::kPi;

// One did-stop call as the delegate received it. The time is read inside the callback, so it tells
// when the call came and not when the test looked.
struct DidStop {
    std::string name;
    bool finished;
    void* context;
    double at;
};

class AnimationTest : public testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        // The centre starts at (50, 25), and the halfway values in the tests are worked out from
        // it.
        view = View::create(Rect(0, 0, 100, 50));
    }
    void TearDown() override { testworld::reset(); }
    static RunLoop& loop() { return RunLoop::main(); }

    // Opens a block whose did-stop is recorded; the view is its delegate, as in the game.
    void begin(const std::string& name, double duration, double delay = 0, void* context = nullptr) {
        // The block must be open before its settings are made, since they apply to the innermost
        // open block. The caller makes its changes next and commits the block itself.
        View::beginAnimations(name, context);
        View::setAnimationDuration(duration);
        View::setAnimationDelay(delay);
        // The callback writes to the fixture through this, so the fixture must outlive any step of
        // the loop that can run it.
        View::setAnimationDelegate(view, [this](const std::string& n, bool finished, void* c) {
            stops.push_back({n, finished, c, loop().now()});
        });
    }

    View::Ptr view;
    // In order of arrival, which is the order the blocks ended and not the order they were
    // committed.
    std::vector<DidStop> stops;
};

}  // namespace

TEST_F(AnimationTest, CodeReadsTheNewValueAtOnceWhileTheScreenGlidesEased) {
    int context = 0;
    begin("health", 1.0, 0, &context);
    view->setAlpha(0);
    view->setCenter({250, 25});
    View::commitAnimations();

    EXPECT_FLOAT_EQ(view->alpha(), 0);
    EXPECT_EQ(view->center(), (Point{250, 25}));
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1);
    EXPECT_TRUE(view->isAnimating());

    loop().advanceTo(0.25);
    // Ease in: a quarter of the time has covered less than a quarter of the way.
    float quarter = 1 - view->presentationAlpha();
    // An even pace would have covered exactly 0.25 by now. The lower bound shows that the view has
    // already started to move.
    EXPECT_GT(quarter, 0.05f);
    EXPECT_LT(quarter, 0.25f);
    loop().advanceTo(0.5);
    // The easing is symmetric, so half the time is half the way: alpha 0.5, and x = 50 + (250 -
    // 50) / 2 = 150.
    EXPECT_NEAR(view->presentationAlpha(), 0.5f, 1e-4);
    EXPECT_NEAR(view->presentationCenter().x, 150, 1e-2);
    EXPECT_TRUE(animation::anyRunning()) << "the window draws frame after frame";
    EXPECT_TRUE(stops.empty());

    loop().advanceTo(0.999);
    EXPECT_TRUE(stops.empty());
    // One step jumps well past the end, yet the stop below is recorded at 1.0: the loop runs each
    // callback at its own due time on the way.
    loop().advanceTo(1.5);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0);
    EXPECT_EQ(view->presentationCenter(), (Point{250, 25}));
    EXPECT_FALSE(view->isAnimating());
    // An ASSERT, because the lines below index the vector and must not run when it is empty.
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].name, "health");
    EXPECT_TRUE(stops[0].finished);
    EXPECT_EQ(stops[0].context, &context);
    EXPECT_DOUBLE_EQ(stops[0].at, 1.0);

    loop().advanceTo(10);
    EXPECT_EQ(stops.size(), 1u) << "did-stop comes exactly once";
    EXPECT_FALSE(animation::anyRunning()) << "an idle screen is not redrawn";
}

TEST_F(AnimationTest, DefaultDurationIsAFifthOfASecond) {
    // Opened without the helper, which would set a duration and hide the default.
    View::beginAnimations("arrow");
    view->setCenter({150, 25});
    View::commitAnimations();
    loop().advanceTo(0.1);
    // Halfway between 50 and 150 after 0.1, which is half of the default 0.2.
    EXPECT_NEAR(view->presentationCenter().x, 100, 1e-2);
    loop().advanceTo(0.2);
    EXPECT_FALSE(view->isAnimating());
}

TEST_F(AnimationTest, DelayHoldsTheOldValueOnScreenThenGlides) {
    // The glide runs from 2.0 to 3.0, so its middle is at 2.5 and its did-stop is due at 3.0.
    begin("game over", 1.0, 2.0);
    view->setAlpha(0);
    View::commitAnimations();
    loop().advanceTo(1.9);
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 1);
    EXPECT_TRUE(view->isAnimating()) << "waiting for its delay counts as animating";
    loop().advanceTo(2.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.5f, 1e-4);
    loop().advanceTo(2.99);
    EXPECT_TRUE(stops.empty());
    loop().advanceTo(3.0);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_DOUBLE_EQ(stops[0].at, 3.0);
}

TEST_F(AnimationTest, AChangeOutsideABlockCancelsAndDidStopReportsUnfinished) {
    begin("arrow hit ground", 1.0);
    view->setCenter({250, 25});
    View::commitAnimations();
    loop().advanceTo(0.5);
    view->setCenter({0, 0});
    EXPECT_EQ(view->presentationCenter(), (Point{0, 0})) << "shows at once";
    EXPECT_FALSE(view->isAnimating());
    // The loop moves a little before the stop is read, so the call may come from the loop and not
    // from inside setCenter. Its recorded time must still be 0.5, the moment of the cancel.
    loop().advanceTo(0.6);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_FALSE(stops[0].finished);
    EXPECT_DOUBLE_EQ(stops[0].at, 0.5);
    // Past 1.0, where the cancelled glide would have ended: no second did-stop may come from
    // there.
    loop().advanceTo(2);
    EXPECT_EQ(stops.size(), 1u);
}

TEST_F(AnimationTest, ANewBlockStartsFromWhatIsOnScreenAndTheReplacedBlockIsUnfinished) {
    begin("first", 1.0);
    view->setCenter({250, 25});
    View::commitAnimations();
    loop().advanceTo(0.5);  // on screen at x 150

    begin("second", 1.0);
    view->setCenter({0, 25});
    view->setCenter({50, 25});  // the latest value wins, still from what was on screen
    View::commitAnimations();
    EXPECT_NEAR(view->presentationCenter().x, 150, 1e-2);
    loop().advanceTo(1.0);
    // Halfway from 150 to 50. A start from the set value 250 would give 150 here, and a start from
    // the passing value 0 would give 25.
    EXPECT_NEAR(view->presentationCenter().x, 100, 1e-2);
    loop().advanceTo(1.5);
    EXPECT_EQ(view->presentationCenter(), (Point{50, 25}));
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].name, "first");
    EXPECT_FALSE(stops[0].finished);
    EXPECT_EQ(stops[1].name, "second");
    EXPECT_TRUE(stops[1].finished);
}

TEST_F(AnimationTest, BlockThatChangesNothingStillCallsDidStop) {
    // The home screen fades a menu whose alpha may already be 0 and starts the match from the fade's end.
    view->setAlpha(0);
    // Ends at 0.25 + 0.5 = 0.75, after the block committed next, which ends at 0.5. The stops
    // therefore arrive in the opposite order to the commits.
    begin("practice-fade", 0.5, 0.25);
    view->setAlpha(0);
    View::commitAnimations();
    begin("about-fade", 0.5);
    View::commitAnimations();
    loop().advanceTo(2);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].name, "about-fade");
    EXPECT_DOUBLE_EQ(stops[0].at, 0.5);
    EXPECT_EQ(stops[1].name, "practice-fade");
    EXPECT_DOUBLE_EQ(stops[1].at, 0.75);
    EXPECT_TRUE(stops[0].finished && stops[1].finished);
}

TEST_F(AnimationTest, NestedBlocksKeepTheirOwnSettings) {
    auto other = View::create(Rect(0, 0, 10, 10));
    begin("outer", 1.0);
    view->setAlpha(0);
    // Opened without a delegate, so only the outer block adds to the recorded stops.
    View::beginAnimations("inner");
    View::setAnimationDuration(0.5);
    other->setAlpha(0);
    // Closes the inner block only. The outer one stays open until its own commit.
    View::commitAnimations();
    EXPECT_TRUE(View::isInsideAnimationBlock());
    View::commitAnimations();
    EXPECT_FALSE(View::isInsideAnimationBlock());
    loop().advanceTo(0.5);
    EXPECT_FLOAT_EQ(other->presentationAlpha(), 0);
    // Halfway at 0.5, so the inner block's shorter duration has not leaked into the outer one.
    EXPECT_NEAR(view->presentationAlpha(), 0.5f, 1e-4);
    loop().advanceTo(1);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].name, "outer");
}

TEST_F(AnimationTest, FrameGlidesThroughCentreAndBounds) {
    begin("options screen", 1.0);
    view->setFrame(Rect(100, 100, 200, 150));
    View::commitAnimations();
    EXPECT_EQ(view->frame(), Rect(100, 100, 200, 150));
    loop().advanceTo(0.5);
    EXPECT_NEAR(view->presentationCenter().x, (50 + 200) / 2.f, 1e-2);
    // Width goes from 100 to 200 and height from 50 to 150, so halfway they are 150 and 100.
    EXPECT_NEAR(view->presentationBounds().width(), 150, 1e-2);
    EXPECT_NEAR(view->presentationBounds().height(), 100, 1e-2);
}

TEST_F(AnimationTest, TransformsGlideByTheirPartsTheShortWay) {
    // From just short of a half turn to just past it: the short way passes the half turn, not zero.
    view->setTransform(AffineTransform::makeRotation(kPi - 0.2f));
    begin("animated rotating bow", 1.0);
    // The two angles are 0.4 apart across the half turn, and 2π - 0.4 apart through zero.
    view->setTransform(AffineTransform::makeRotation(-kPi + 0.2f));
    View::commitAnimations();
    loop().advanceTo(0.5);
    expect::near(view->presentationTransform(), AffineTransform::makeRotation(kPi), 1e-4f);

    // A mirrored figure turning its bow stays mirrored and of unit size all the way; the shift glides too.
    loop().advanceTo(2);
    AffineTransform from = AffineTransform::makeTranslation(20, 0).scaled(-1, 1);
    AffineTransform to = AffineTransform::makeTranslation(40, 10).scaled(-1, 1).rotated(0.8f);
    // Set outside a block, so it is on screen at once and becomes the start of the glide.
    view->setTransform(from);
    begin("animated arrow", 1.0);
    view->setTransform(to);
    View::commitAnimations();
    loop().advanceTo(2.5);
    // Halfway in each part: the shift is ((20 + 40) / 2, (0 + 10) / 2) = (30, 5), the turn is 0.4,
    // and the mirroring is the same at both ends.
    expect::near(view->presentationTransform(), AffineTransform::makeTranslation(30, 5).scaled(-1, 1).rotated(0.4f), 1e-4f);

    // Scale glides by its factor, not by a blend of matrix entries through a flat view.
    loop().advanceTo(4);
    view->setTransform(AffineTransform::identity());
    begin("grow", 1.0);
    view->setTransform(AffineTransform::makeScale(3, 3).rotated(kPi / 2));
    View::commitAnimations();
    loop().advanceTo(4.5);
    // The factor is halfway from 1 to 3 and the angle halfway to a quarter turn. Blending the
    // matrix entries would give a factor of about 1.58 instead, the square root of 0.5² + 1.5².
    expect::near(view->presentationTransform(), AffineTransform::makeScale(2, 2).rotated(kPi / 4), 1e-4f);
}

TEST_F(AnimationTest, NothingIsCalledForADestroyedView) {
    // Counts through a pointer to the test's own variable, so the count can still be read once the
    // view is gone. The pointer must be set before the first tick.
    struct Counting : View {
        using View::View;
        int* ticks = nullptr;
        void tick() { ++*ticks; }
    };
    int ticks = 0;
    auto figure = std::make_shared<Counting>(Rect(0, 0, 10, 10));
    figure->ticks = &ticks;
    Timer::scheduled(0.1, figure, &Counting::tick, {}, true);
    Timer::scheduled(0.5, figure, &Counting::tick);
    figure->schedule(0.2, &Counting::tick, {}, true);
    View::beginAnimations("arrow");
    View::setAnimationDuration(1.0);
    // Captures the counter only. Capturing the shared pointer would let the callback itself keep
    // the view alive and spoil the check below.
    View::setAnimationDelegate(figure, [&ticks](const std::string&, bool, void*) { ++ticks; });
    figure->setCenter({100, 100});
    View::commitAnimations();
    // Only the 0.1 timer is due by now. The others and the did-stop are still pending when the
    // view goes.
    loop().advanceTo(0.1);
    EXPECT_EQ(ticks, 1);

    std::weak_ptr<View> weak = figure;
    figure.reset();
    EXPECT_TRUE(weak.expired()) << "timers and animations must not keep their view alive";
    EXPECT_EQ(loop().timerCount(), 0u) << "its timers go with it, before the clock moves";
    loop().advanceTo(5);
    // Every due time has passed by 5, so a count still at 1 shows that neither a timer nor the
    // did-stop ran.
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop().nextDeadline(), std::nullopt);
}

TEST_F(AnimationTest, ChangesOutsideBlocksDoNotAnimate) {
    view->setAlpha(0.25f);
    view->setTransform(AffineTransform::makeRotation(1));
    EXPECT_FLOAT_EQ(view->presentationAlpha(), 0.25f);
    EXPECT_EQ(view->presentationTransform(), AffineTransform::makeRotation(1));
    EXPECT_FALSE(view->isAnimating());
    // With no deadline the loop has nothing left to wake for, so these changes scheduled no work.
    EXPECT_EQ(loop().nextDeadline(), std::nullopt);
}
