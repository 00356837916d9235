#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Number.h"

namespace platform {

using UserInfo = std::vector<Number>;

class RunLoop;

// A call on the main run loop after an interval, once or at every start + n × interval. Its schedule is the run
// loop's business: code outside the loop reads a timer and can invalidate it, nothing more. Views schedule through
// View::schedule, which ties the timer to the view; the forms here are for targets that are not views.
class Timer {
    struct Key {
        explicit Key() = default;
    };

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

    // Timers are made by the scheduling functions only, which put them on the clock; the key keeps the
    // constructor out of everybody else's reach.
    explicit Timer(Key) {}
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate() { valid_ = false; }
    // False once invalidated, fired (one-shot) or once its target is gone.
    bool isValid() const { return valid_ && !(hasTarget_ && target_.expired()); }
    // Paused through RunLoop::pause: valid, but off the clock until resumed.
    bool isPaused() const { return paused_; }
    const UserInfo& userInfo() const { return userInfo_; }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    double fireDate() const { return fireDate_; }

private:
    friend class RunLoop;

    double interval_ = 0;
    double start_ = 0;
    double fireDate_ = 0;
    unsigned long long n_ = 0;  // firings so far, for repeating timers: the next is at start + (n+1) × interval
    unsigned long long seq_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    bool paused_ = false;
    bool hasTarget_ = false;
    std::weak_ptr<const void> target_;
    Action action_;
    UserInfo userInfo_;
};

}  // namespace platform
