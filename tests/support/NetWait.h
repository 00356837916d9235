#pragma once

// Waiting on real sockets in a test, as the game's drivers wait: the work the network's thread posts is run on this
// thread, and the wait sleeps on the inbox's file descriptor in between. It ends as soon as the condition holds, or
// at a deadline, so that a fault fails the test instead of hanging it.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "platform/Inbox.h"

namespace netwait {

constexpr double kDeadlineSeconds = 10;

// Runs posted work until `done()` holds (true) or `seconds` have passed (false). The condition is also checked at
// least every 10 ms, for one that hangs on something other than posted work (a socket of the test's own, which the
// condition may poll).
inline bool until(const std::function<bool()>& done, double seconds = kDeadlineSeconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    for (;;) {
        platform::runPosted();
        if (done()) return true;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd inbox{platform::postedWorkFd(), POLLIN, 0};
        ::poll(&inbox, 1, static_cast<int>(std::min<long long>(left, 10)));
    }
}

}  // namespace netwait
