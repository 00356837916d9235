#pragma once

#include <memory>
#include <optional>
#include <vector>

// Timers are what the loop runs: code that includes the loop to count or schedule them gets them with it.
#include "platform/Timer.h"

namespace platform {

struct AnimationGroup;

// The one run loop of the program. It never reads a clock by itself: whoever drives it (the window with
// real time, the headless driver and the tests with virtual time) calls advanceTo().
class RunLoop {
public:
    static RunLoop& main();

    double now() const { return now_; }

    // Fires every timer due up to t in order of due time (ties in order of scheduling), and steps the
    // animations (their did-stop calls come at their end times, interleaved with the timers). Then now() == t.
    // A t earlier than now() does nothing.
    void advanceTo(double t);
    void advanceBy(double dt) { advanceTo(now_ + dt); }
    // Advances to t one deadline at a time, so that a repeating timer fires at every slot up to t, as it would
    // for a program that was idle and on time. Virtual time that jumps far ahead (the headless driver between two
    // script lines) goes this way; advanceTo alone treats a jump over several slots as falling behind.
    void runUntil(double t);
    // The same, but asks `interrupted` before each deadline and stops there when it says so (a headless run
    // told to stop by a signal, in the middle of a long stretch of virtual time). Then now() may be before t.
    void runUntil(double t, const std::function<bool()>& interrupted);

    // The earliest time at which something is due (a timer or the end of an animation), if any.
    std::optional<double> nextDeadline() const;

    // Forget every timer and animation and set the clock (tests start from a clean loop).
    void reset(double t = 0);

    // Bookkeeping used by the animation engine; game code schedules through View and Timer.
    void addAnimationEnd(const std::shared_ptr<AnimationGroup>& group);  // due at group->due
    size_t timerCount() const;  // valid scheduled timers, paused ones left out

    // A repeating timer that is paused stays valid but does not fire, nor count in nextDeadline(): it no longer
    // wakes the program. Resumed, it takes up its old grid (start + n × interval) and its old place among ties,
    // and returns how many of its slots came and went while it was paused (those due up to now() included), so
    // that its owner can catch up on what those firings would have done. Pausing a paused, invalid or one-shot
    // timer does nothing; resuming one that is not paused returns 0.
    void pause(Timer& timer);
    unsigned long long resume(const std::shared_ptr<Timer>& timer);

private:
    // One due item: a timer's next firing or the end of an animation block. Items made stale by invalidation,
    // a reschedule or an early end stay in the heap and are skipped when they come up.
    struct Entry {
        double due = 0;
        unsigned long long order = 0;
        std::shared_ptr<Timer> timer;
        std::shared_ptr<AnimationGroup> group;
    };
    // Puts a new timer on the clock: its first firing is interval from now.
    void add(const std::shared_ptr<Timer>& timer, double interval, bool repeats);
    void push(Entry entry);
    Entry pop();
    void siftDownFront();  // restores the heap after the front entry's due time grew
    bool isStale(const Entry& entry) const;

    double now_ = 0;
    unsigned long long sequence_ = 0;
    unsigned long long epoch_ = 0;  // counts resets, so that a reset inside a callback ends the advance
    std::vector<Entry> queue_;      // a min-heap on (due, order)
    friend class Timer;
};

}  // namespace platform
