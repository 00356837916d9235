#include "platform/internal/PadWake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

void drainFd(int fd) {
    char buffer[4096];
    // Non-blocking: reads until there is nothing more, and at most a few buffers, whatever the device says.
    for (int i = 0; i < 16 && ::read(fd, buffer, sizeof buffer) > 0; ++i) {
    }
}

}  // namespace

PadWake::PadWake() {
#ifdef __EMSCRIPTEN__
    // A page hears its controllers through the browser, which the page looks at every frame while one is there.
    inotify_ = -1;
#else
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#endif
    // A system without /dev/input has no controller to plug in.
    if (inotify_ >= 0 && ::inotify_add_watch(inotify_, "/dev/input", IN_CREATE | IN_ATTRIB | IN_DELETE) < 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
}

PadWake::~PadWake() {
    for (int fd : devices_) ::close(fd);
    if (inotify_ >= 0) ::close(inotify_);
}

void PadWake::follow(const std::vector<std::optional<std::string>>& paths) {
    for (int fd : devices_) ::close(fd);
    devices_.clear();
    pathless_ = false;
    for (const auto& path : paths) {
        // Only a character device is opened: whatever else SDL might name is no controller's file to wait on.
        int fd = path ? ::open(path->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
                ::close(fd);
                fd = -1;
            }
        }
        if (fd >= 0) {
            drainFd(fd);
            devices_.push_back(fd);
        } else {
            pathless_ = true;
        }
    }
}

std::vector<int> PadWake::fds() const {
    std::vector<int> fds = devices_;
    if (inotify_ >= 0) fds.push_back(inotify_);
    return fds;
}

void PadWake::drain(double now) {
    for (int fd : devices_) drainFd(fd);
    if (inotify_ < 0) return;
    pollfd p{inotify_, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
        drainFd(inotify_);
        lookOftenUntil_ = now + kAfterPlugFor;
    }
}

std::optional<double> PadWake::longestSleep(double now) const {
    if (pathless_) return kVirtualPadPoll;
    if (lookOftenUntil_ && now < *lookOftenUntil_) return kAfterPlugPoll;
    return std::nullopt;
}

}  // namespace platform
