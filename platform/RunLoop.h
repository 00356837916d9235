#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

// A number object as carried in a timer's user information: a float or a boolean.
class Number {
public:
    Number(float f) : v_(f) {}
    Number(double d) : v_(static_cast<float>(d)) {}
    Number(int i) : v_(static_cast<float>(i)) {}
    Number(bool b) : v_(b) {}
    float floatValue() const { return std::holds_alternative<float>(v_) ? std::get<float>(v_) : (std::get<bool>(v_) ? 1.f : 0.f); }
    bool boolValue() const { return std::holds_alternative<bool>(v_) ? std::get<bool>(v_) : std::get<float>(v_) != 0.f; }
    bool isBool() const { return std::holds_alternative<bool>(v_); }

private:
    std::variant<float, bool> v_;
};

using UserInfo = std::vector<Number>;

class Timer;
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

    // The earliest time at which something is due (a timer or the end of an animation), if any.
    std::optional<double> nextDeadline() const;

    // Forget every timer and animation and set the clock (tests start from a clean loop).
    void reset(double t = 0);

    // Bookkeeping used by Timer and the animation engine; game code schedules through Timer and View.
    void add(const std::shared_ptr<Timer>& timer);
    void addAnimationEnd(const std::shared_ptr<AnimationGroup>& group);  // due at group->due
    size_t timerCount() const;  // valid scheduled timers
    // The scheduling number of the newest timer: a timer whose seq_ is not above a number read earlier was
    // scheduled before that moment.
    unsigned long long lastSequence() const { return sequence_; }

private:
    // One due item: a timer's next firing or the end of an animation block. Items made stale by invalidation,
    // a reschedule or an early end stay in the heap and are skipped when they come up.
    struct Entry {
        double due = 0;
        unsigned long long order = 0;
        std::shared_ptr<Timer> timer;
        std::shared_ptr<AnimationGroup> group;
    };
    void push(Entry entry);
    Entry pop();
    bool isStale(const Entry& entry) const;

    double now_ = 0;
    unsigned long long sequence_ = 0;
    unsigned long long epoch_ = 0;  // counts resets, so that a reset inside a callback ends the advance
    std::vector<Entry> queue_;      // a min-heap on (due, order)
    friend class Timer;
};

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Action = std::function<void(Timer&)>;

    // Schedules on the main run loop. The target is held weakly: once it is gone the timer is invalidated and
    // never fires. The action runs with the timer; it may look the target up itself (see the member form).
    static std::shared_ptr<Timer> scheduled(double interval, std::weak_ptr<const void> target, Action action,
                                            UserInfo userInfo = {}, bool repeats = false);

    // A timer whose target is a class rather than an object: it lives until invalidated.
    static std::shared_ptr<Timer> scheduledForClass(double interval, Action action, UserInfo userInfo = {},
                                                    bool repeats = false);

    // The usual form: call target->method(timer) while the target lives.
    template <class T>
    static std::shared_ptr<Timer> scheduled(double interval, const std::shared_ptr<T>& target,
                                            void (T::*method)(Timer&), UserInfo userInfo = {}, bool repeats = false) {
        std::weak_ptr<T> weak = target;
        return scheduled(
            interval, std::weak_ptr<const void>(target),
            [weak, method](Timer& t) {
                if (auto strong = weak.lock()) ((*strong).*method)(t);
            },
            std::move(userInfo), repeats);
    }
    template <class T>
    static std::shared_ptr<Timer> scheduled(double interval, const std::shared_ptr<T>& target, void (T::*method)(),
                                            UserInfo userInfo = {}, bool repeats = false) {
        std::weak_ptr<T> weak = target;
        return scheduled(
            interval, std::weak_ptr<const void>(target),
            [weak, method](Timer&) {
                if (auto strong = weak.lock()) ((*strong).*method)();
            },
            std::move(userInfo), repeats);
    }

    void invalidate();
    // False once invalidated, fired (one-shot) or once its target is gone.
    bool isValid() const { return valid_ && !(hasTarget_ && target_.expired()); }
    const UserInfo& userInfo() const { return userInfo_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const { return fireDate_; }

    // Implementation state, public for the run loop.
    double interval_ = 0;
    double start_ = 0;
    double fireDate_ = 0;
    unsigned long long n_ = 0;  // firings so far, for repeating timers: the next is at start + (n+1) × interval
    unsigned long long seq_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    bool hasTarget_ = false;
    std::weak_ptr<const void> target_;
    Action action_;
    UserInfo userInfo_;
};

}  // namespace platform
