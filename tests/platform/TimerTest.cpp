// Timers a view schedules through itself: they call the view while it lives and go with it, at once, however
// the view goes.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/View.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// Counts its calls in a place that outlives it, so that a call on a dead view would show.
struct Ticking : View {
    explicit Ticking(int* calls) : View(Rect(0, 0, 10, 10)), calls(calls) {}
    void tick() { ++*calls; }
    void take(Timer& timer) {
        ++*calls;
        taken = timer.userInfo().at(0).floatValue();
    }
    int* calls;
    float taken = 0;
};

class ViewTimerTest : public testing::Test {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
    static RunLoop& loop() { return RunLoop::main(); }
};

}  // namespace

TEST_F(ViewTimerTest, CallsTheViewsMethodsWhileItLives) {
    int calls = 0;
    auto view = std::make_shared<Ticking>(&calls);
    auto repeating = view->schedule(0.1, &Ticking::tick, {}, true);
    auto once = view->schedule(0.25, &Ticking::take, UserInfo{42.5f});
    int plain = 0;
    view->schedule(0.3, [&plain](Timer&) { ++plain; });
    EXPECT_EQ(loop().timerCount(), 3u);
    EXPECT_TRUE(repeating->repeats());
    EXPECT_DOUBLE_EQ(once->fireDate(), 0.25);

    loop().runUntil(0.2);
    EXPECT_EQ(calls, 2);
    loop().runUntil(0.35);
    EXPECT_EQ(calls, 4) << "three ticks and the one-shot";
    EXPECT_FLOAT_EQ(view->taken, 42.5f);
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(once->isValid());
    EXPECT_TRUE(repeating->isValid());
    EXPECT_EQ(loop().timerCount(), 1u);
}

// The timers go the moment the view does, before the clock moves: the count drops and the handles turn invalid.
// A view that no shared pointer ever held has no weak target to expire, so only its own destructor can stop its
// timers from calling into freed memory.
TEST_F(ViewTimerTest, AViewThatGoesCancelsItsPendingTimersAtOnce) {
    struct Case {
        const char* how;
        std::function<void(std::shared_ptr<View>& parent, std::shared_ptr<Ticking>& shared,
                           std::unique_ptr<Ticking>& unique)>
            drop;
        bool inTree;
        bool unshared;
    } cases[] = {
        {"its last owner lets go", [](auto&, auto& shared, auto&) { shared.reset(); }, false, false},
        {"it leaves the parent that owned it",
         [](auto&, auto& shared, auto&) {
             auto* child = shared.get();
             shared.reset();
             child->removeFromSuperview();
         },
         true, false},
        {"its parent goes",
         [](auto& parent, auto& shared, auto&) {
             shared.reset();
             parent.reset();
         },
         true, false},
        {"no shared pointer ever held it", [](auto&, auto&, auto& unique) { unique.reset(); }, false, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.how);
        loop().reset();
        int calls = 0;
        auto parent = View::create(Rect(0, 0, 100, 100));
        std::shared_ptr<Ticking> shared;
        std::unique_ptr<Ticking> unique;
        Ticking* view = nullptr;
        if (c.unshared) {
            unique = std::make_unique<Ticking>(&calls);
            view = unique.get();
        } else {
            shared = std::make_shared<Ticking>(&calls);
            view = shared.get();
            if (c.inTree) parent->addSubview(shared);
        }
        auto repeating = view->schedule(0.1, &Ticking::tick, {}, true);
        auto once = view->schedule(0.5, &Ticking::take, UserInfo{1.f});
        loop().advanceTo(0.1);
        ASSERT_EQ(calls, 1);
        ASSERT_EQ(loop().timerCount(), 2u);

        c.drop(parent, shared, unique);
        ASSERT_EQ(loop().timerCount(), 0u);
        EXPECT_FALSE(repeating->isValid());
        EXPECT_FALSE(once->isValid());
        EXPECT_EQ(loop().nextDeadline(), std::nullopt);
        loop().advanceTo(5);
        EXPECT_EQ(calls, 1);
    }
}

// The match goes home from inside its own callbacks: the view stays until the call returns, then its other
// timers go with it.
TEST_F(ViewTimerTest, ACallbackThatLetsGoOfItsViewFinishesFirst) {
    int calls = 0;
    auto view = std::make_shared<Ticking>(&calls);
    std::weak_ptr<Ticking> weak = view;
    bool aliveToTheEnd = false;
    view->schedule(0.1, [&](Timer&) {
        view.reset();
        aliveToTheEnd = !weak.expired();
    });
    auto later = view->schedule(0.2, &Ticking::tick);
    loop().advanceTo(0.1);
    EXPECT_TRUE(aliveToTheEnd);
    EXPECT_TRUE(weak.expired()) << "the timer lets go of the view once its call is over";
    EXPECT_FALSE(later->isValid());
    loop().advanceTo(1);
    EXPECT_EQ(calls, 0);
}

// Calling a Ticking method on a plain view would reach memory that is not a Ticking.
TEST_F(ViewTimerTest, AMethodOfAnotherClassIsRefused) {
    auto plain = View::create(Rect(0, 0, 10, 10));
    EXPECT_THROW(plain->schedule(0.1, &Ticking::tick), std::logic_error);
    EXPECT_EQ(loop().timerCount(), 0u);
}
