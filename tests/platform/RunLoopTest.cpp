#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/RunLoop.h"
#include "platform/View.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

class RunLoopTest : public testing::Test {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
    static RunLoop& loop() { return RunLoop::main(); }

    // Schedules a class-level timer that notes its name and the clock each time it fires.
    std::shared_ptr<Timer> note(const std::string& name, double interval, bool repeats = false) {
        return Timer::scheduledForClass(
            interval, [this, name](Timer&) { fired.push_back({name, loop().now()}); }, {}, repeats);
    }

    struct Firing {
        std::string name;
        double at;
    };
    std::vector<Firing> fired;
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& f : fired) out.push_back(f.name);
        return out;
    }
};

struct Target {
    int calls = 0;
    float lastPower = 0;
    void setPowerAndAngle(Timer& t) {
        ++calls;
        lastPower = t.userInfo().at(0).floatValue();
    }
    void tick() { ++calls; }
};

}  // namespace

TEST_F(RunLoopTest, FiresInDueOrderWithTiesInSchedulingOrderAndTheClockAtEachDueTime) {
    note("late", 0.5);
    note("tie-first", 0.1);
    note("early", 0.05);
    note("tie-second", 0.1);
    loop().advanceTo(0.3);
    EXPECT_EQ(names(), (std::vector<std::string>{"early", "tie-first", "tie-second"}));
    EXPECT_DOUBLE_EQ(fired[0].at, 0.05);
    EXPECT_DOUBLE_EQ(fired[1].at, 0.1);
    EXPECT_DOUBLE_EQ(loop().now(), 0.3);
    loop().advanceTo(1);
    EXPECT_EQ(names().back(), "late");
    EXPECT_DOUBLE_EQ(fired.back().at, 0.5);
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsToItsSlotsUnderSmallSteps) {
    // The arrow clock: 80 times a second, stepped the way the headless driver and the benchmark step it.
    note("arrow", 0.0125, true);
    for (int i = 0; i < 800; ++i) loop().advanceBy(0.0125);
    ASSERT_EQ(fired.size(), 800u);
    for (size_t n = 0; n < fired.size(); ++n) EXPECT_NEAR(fired[n].at, 0.0125 * (n + 1), 1e-9) << n;

    // Uneven steps that never pass two slots at once still fire on the exact slots: no drift from late wakes.
    loop().reset();
    fired.clear();
    note("clock", 1.0, true);
    for (double t = 0.3; t < 10; t += 0.7) loop().advanceTo(t);
    ASSERT_EQ(fired.size(), 9u);
    for (size_t n = 0; n < fired.size(); ++n) EXPECT_DOUBLE_EQ(fired[n].at, 1.0 * (n + 1));
}

TEST_F(RunLoopTest, RepeatingTimerThatFellBehindFiresOnceAndSkipsToItsNextSlot) {
    auto timer = note("clock", 1.0, true);
    loop().advanceTo(3.5);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_DOUBLE_EQ(fired[0].at, 1.0);
    EXPECT_DOUBLE_EQ(timer->fireDate(), 4.0);
    loop().advanceTo(3.99);
    EXPECT_EQ(fired.size(), 1u);
    loop().advanceTo(4.5);
    loop().advanceTo(5.0);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_DOUBLE_EQ(fired[1].at, 4.0);
    EXPECT_DOUBLE_EQ(fired[2].at, 5.0);
    // Passing two slots in one step is falling behind again: one firing, at the first of them.
    loop().advanceTo(7.0);
    ASSERT_EQ(fired.size(), 4u);
    EXPECT_DOUBLE_EQ(fired[3].at, 6.0);
    EXPECT_DOUBLE_EQ(timer->fireDate(), 8.0);
}

// A repeating timer moves on to its next slot inside the heap; with many of them the heap must still hand them
// out in time order, ties in scheduling order.
TEST_F(RunLoopTest, ManyRepeatingTimersKeepDueOrderWithTiesInSchedulingOrder) {
    const double intervals[] = {0.3, 0.2, 0.5, 0.0125, 0.7, 0.1, 0.05, 1.0, 0.3};
    std::vector<std::pair<double, size_t>> firings;
    for (size_t i = 0; i < std::size(intervals); ++i)
        Timer::scheduledForClass(
            intervals[i], [&firings, i](Timer&) { firings.emplace_back(loop().now(), i); }, {}, true);
    loop().runUntil(3.0);
    for (size_t i = 0; i < std::size(intervals); ++i) {
        auto count = std::count_if(firings.begin(), firings.end(), [i](const auto& f) { return f.second == i; });
        EXPECT_EQ(count, static_cast<long>(std::floor(3.0 / intervals[i] + 1e-9))) << intervals[i];
    }
    for (size_t n = 1; n < firings.size(); ++n) {
        EXPECT_LE(firings[n - 1].first, firings[n].first) << n;
        if (firings[n - 1].first == firings[n].first) {
            EXPECT_LT(firings[n - 1].second, firings[n].second) << n;
        }
    }
}

TEST_F(RunLoopTest, RunUntilGoesThroughEverySlotOfAFarJump) {
    note("arrow", 0.0125, true);
    note("shot over", 1.2);
    loop().runUntil(2.0);
    EXPECT_DOUBLE_EQ(loop().now(), 2.0);
    ASSERT_EQ(fired.size(), 161u);
    // The arrow's 96th slot falls at 1.2 too; it was scheduled first.
    EXPECT_EQ(fired[95].name, "arrow");
    EXPECT_EQ(fired[96].name, "shot over");
    EXPECT_DOUBLE_EQ(fired[96].at, 1.2);
    for (size_t n = 0; n < fired.size(); ++n) {
        if (fired[n].name == "arrow") {
            EXPECT_NEAR(fired[n].at, 0.0125 * static_cast<double>(n < 96 ? n + 1 : n), 1e-9) << n;
        }
    }
}

TEST_F(RunLoopTest, InvalidationInsideACallbackTakesEffectAtOnce) {
    std::shared_ptr<Timer> victim;
    Timer::scheduledForClass(0.1, [&](Timer&) {
        fired.push_back({"killer", loop().now()});
        victim->invalidate();
    });
    victim = note("victim", 0.1);
    // A repeating timer that stops itself after its tenth step, as the computer's aim does.
    int steps = 0;
    Timer::scheduledForClass(
        0.1,
        [&](Timer& t) {
            if (++steps == 10) t.invalidate();
        },
        {}, true);
    for (int i = 0; i < 30; ++i) loop().advanceBy(0.1);
    EXPECT_EQ(names(), (std::vector<std::string>{"killer"}));
    EXPECT_FALSE(victim->isValid());
    EXPECT_EQ(steps, 10);
    EXPECT_EQ(loop().timerCount(), 0u);
}

TEST_F(RunLoopTest, TimerScheduledInsideACallbackFiresInTheSameAdvanceWhenDue) {
    Timer::scheduledForClass(0.1, [&](Timer&) {
        fired.push_back({"first", loop().now()});
        note("chained", 0.2);
        note("too late", 0.5);
    });
    note("between", 0.25);
    loop().advanceTo(0.4);
    EXPECT_EQ(names(), (std::vector<std::string>{"first", "between", "chained"}));
    EXPECT_NEAR(fired[2].at, 0.3, 1e-12);
}

TEST_F(RunLoopTest, TimerWhoseTargetIsGoneNeverFires) {
    auto target = std::make_shared<Target>();
    auto once = Timer::scheduled(0.1, target, &Target::tick);
    auto repeating = Timer::scheduled(0.1, target, &Target::tick, {}, true);
    loop().advanceTo(0.1);
    EXPECT_EQ(target->calls, 2);
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_TRUE(weak.expired()) << "a timer must not keep its target alive";
    EXPECT_FALSE(repeating->isValid());
    EXPECT_EQ(loop().timerCount(), 0u);
    EXPECT_EQ(loop().nextDeadline(), std::nullopt);
    loop().advanceTo(5);  // nothing to call; a crash or a use of the dead target would show here
}

TEST_F(RunLoopTest, MemberTimerPassesItsUserInfo) {
    auto figure = std::make_shared<Target>();
    auto timer = Timer::scheduled(0.1, figure, &Target::setPowerAndAngle, UserInfo{212.5f, 3.6f, true});
    EXPECT_EQ(timer->userInfo().size(), 3u);
    EXPECT_TRUE(timer->userInfo()[2].boolValue());
    EXPECT_TRUE(timer->userInfo()[2].isBool());
    loop().advanceTo(0.05);
    EXPECT_EQ(figure->calls, 0);
    loop().advanceTo(0.1);
    EXPECT_EQ(figure->calls, 1);
    EXPECT_FLOAT_EQ(figure->lastPower, 212.5f);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(RunLoopTest, AnimationEndsInterleaveWithTimersInTimeOrder) {
    note("timer at 0.1", 0.1);
    View::beginAnimations("glide");
    View::setAnimationDuration(0.2);
    View::setAnimationDelegate({}, [&](const std::string& name, bool, void*) { fired.push_back({name, loop().now()}); });
    View::commitAnimations();
    note("timer at 0.3", 0.3);
    ASSERT_TRUE(loop().nextDeadline().has_value());
    EXPECT_DOUBLE_EQ(*loop().nextDeadline(), 0.1);
    loop().advanceTo(1);
    EXPECT_EQ(names(), (std::vector<std::string>{"timer at 0.1", "glide", "timer at 0.3"}));
    EXPECT_DOUBLE_EQ(fired[1].at, 0.2);
    EXPECT_EQ(loop().nextDeadline(), std::nullopt);
}

TEST_F(RunLoopTest, ResetForgetsEverythingAndSetsTheClock) {
    auto timer = note("dropped", 0.1, true);
    View::beginAnimations("dropped too");
    View::setAnimationDelegate({}, [&](const std::string& name, bool, void*) { fired.push_back({name, 0}); });
    View::commitAnimations();
    loop().reset(10);
    EXPECT_DOUBLE_EQ(loop().now(), 10);
    EXPECT_FALSE(timer->isValid());
    EXPECT_EQ(loop().nextDeadline(), std::nullopt);
    loop().advanceTo(20);
    EXPECT_TRUE(fired.empty());
    loop().advanceTo(15);  // the clock never runs back
    EXPECT_DOUBLE_EQ(loop().now(), 20);
}

TEST_F(RunLoopTest, APausedTimerSleepsAndResumesOnItsGridWithItsPlaceAmongTiesAndTheSlotsItMissed) {
    auto drift = note("drift", 0.05, true);
    note("tie", 0.3);  // scheduled after drift: at 0.3 drift comes first, before the pause and after it
    loop().runUntil(0.1);
    ASSERT_EQ(fired.size(), 2u);

    loop().pause(*drift);
    EXPECT_TRUE(drift->isValid());
    EXPECT_TRUE(drift->isPaused());
    EXPECT_EQ(loop().nextDeadline(), std::optional<double>(0.3)) << "a paused timer does not wake the loop";
    loop().runUntil(0.25);
    EXPECT_EQ(fired.size(), 2u);

    // Resumed at 0.25 exactly: the slots 0.15, 0.2 and 0.25 came and went; the next is 0.3, on the old grid.
    EXPECT_EQ(loop().resume(drift), 3u);
    EXPECT_FALSE(drift->isPaused());
    EXPECT_DOUBLE_EQ(drift->fireDate(), 0.3);
    EXPECT_EQ(loop().resume(drift), 0u) << "a running timer has missed nothing";
    fired.clear();
    loop().runUntil(0.4);
    EXPECT_EQ(names(), (std::vector<std::string>{"drift", "tie", "drift", "drift"}));
    EXPECT_DOUBLE_EQ(fired[3].at, 0.4);

    // Paused and resumed between two slots: nothing missed, and the entry left from before fires only once.
    loop().advanceTo(0.41);
    loop().pause(*drift);
    EXPECT_EQ(loop().resume(drift), 0u);
    fired.clear();
    loop().runUntil(0.5);
    EXPECT_EQ(names(), (std::vector<std::string>{"drift", "drift"}));

    // A one-shot timer is not paused; an invalidated one resumes to nothing.
    auto once = note("once", 0.1);
    loop().pause(*once);
    EXPECT_FALSE(once->isPaused());
    loop().pause(*drift);
    drift->invalidate();
    EXPECT_EQ(loop().resume(drift), 0u);
    fired.clear();
    loop().runUntil(1.0);
    EXPECT_EQ(names(), (std::vector<std::string>{"once"}));
}
