#include "platform/Inbox.h"

#ifndef __EMSCRIPTEN__
#include <sys/eventfd.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

namespace platform {

namespace {

struct Inbox {
    std::mutex mutex;
    std::deque<std::function<void()>> work;
    std::atomic<void (*)()> waker{nullptr};
#ifdef __EMSCRIPTEN__
    // A page has one thread and nothing to sleep on: its waker alone calls it back.
    int fd = -1;
    void raise() {}
    void lower() {}
#else
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

    // The eventfd's count stays above zero exactly while work is waiting.
    void raise() {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
    }
    void lower() {
        std::uint64_t count = 0;
        [[maybe_unused]] ssize_t n = ::read(fd, &count, sizeof count);
    }
#endif
};

Inbox& inbox() {
    // Never destroyed: the network's thread may still post while the program exits.
    static Inbox* box = new Inbox;
    return *box;
}

}  // namespace

void postToGame(std::function<void()> work) {
    Inbox& box = inbox();
    bool first = false;
    {
        std::lock_guard lock(box.mutex);
        first = box.work.empty();
        if (first) box.raise();
        box.work.push_back(std::move(work));
    }
    if (auto waker = box.waker.load(); first && waker) waker();
}

void setPostedWorkWaker(void (*waker)()) { inbox().waker.store(waker); }

size_t runPosted() {
    Inbox& box = inbox();
    std::deque<std::function<void()>> taken;
    {
        std::lock_guard lock(box.mutex);
        taken.swap(box.work);
        if (!taken.empty()) box.lower();
    }
    for (auto& work : taken) work();
    return taken.size();
}

bool hasPostedWork() {
    Inbox& box = inbox();
    std::lock_guard lock(box.mutex);
    return !box.work.empty();
}

int postedWorkFd() { return inbox().fd; }

void dropPosted() {
    Inbox& box = inbox();
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(box.mutex);
        dropped.swap(box.work);
        if (!dropped.empty()) box.lower();
    }
}

}  // namespace platform
