#include "platform/Timer.h"

#include "platform/RunLoop.h"

namespace platform {

std::shared_ptr<Timer> Timer::scheduled(double interval, std::weak_ptr<const void> target, Action action,
                                        UserInfo userInfo, bool repeats) {
    auto timer = std::make_shared<Timer>(Key{});
    // The target is in place before the timer goes on the clock, so the loop never sees it without one.
    timer->hasTarget_ = true;
    timer->target_ = std::move(target);
    timer->action_ = std::move(action);
    timer->userInfo_ = std::move(userInfo);
    RunLoop::main().add(timer, interval, repeats);
    return timer;
}

std::shared_ptr<Timer> Timer::scheduledForClass(double interval, Action action, UserInfo userInfo, bool repeats) {
    auto timer = std::make_shared<Timer>(Key{});
    timer->action_ = std::move(action);
    timer->userInfo_ = std::move(userInfo);
    RunLoop::main().add(timer, interval, repeats);
    return timer;
}

}  // namespace platform
