#include "platform/internal/QuitSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace platform {

namespace {

volatile std::sig_atomic_t gReceived = 0;
volatile int gWakeFd = -1;

void onQuitSignal(int signal) {
    gReceived = signal;
    const int saved = errno;
    if (gWakeFd >= 0) {
        const char byte = 1;
        // A full pipe already wakes its reader; the byte is not needed then.
        [[maybe_unused]] const ssize_t written = ::write(gWakeFd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
    gReceived = 0;
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
    gWakeFd = pipe_[1];
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait that a signal interrupts returns, so the driver looks at once.
    for (size_t i = 0; i < std::size(kQuit); ++i) sigaction(kQuit[i], &action, &oldQuit_[i]);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &ignore, &oldIgnored_[i]);
}

QuitSignals::~QuitSignals() {
    for (size_t i = 0; i < std::size(kQuit); ++i) sigaction(kQuit[i], &oldQuit_[i], nullptr);
    for (size_t i = 0; i < std::size(kIgnored); ++i) sigaction(kIgnored[i], &oldIgnored_[i], nullptr);
    gWakeFd = -1;
    for (int fd : pipe_)
        if (fd >= 0) ::close(fd);
}

int QuitSignals::received() { return gReceived; }

}  // namespace platform
