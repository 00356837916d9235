#pragma once

// While SDL probes the sound and video systems, the libraries below it (ALSA, libwayland) print their own
// complaints to standard error on a machine without a sound card or a display; the game says it in one line
// instead, so standard error is closed for the probe.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            dup2(saved_, STDERR_FILENO);
            close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

}  // namespace platform
