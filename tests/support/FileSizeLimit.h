#pragma once

// A disk that fills part way through a file, for the tests of what a failed write leaves: the process's file size
// limit (RLIMIT_FSIZE) lowered for the life of the object, so that the kernel writes the first bytes of a file and
// then refuses the rest, as a full disk does (with EFBIG where a full disk says ENOSPC). SIGXFSZ, which the
// kernel sends with the refusal, is ignored meanwhile, as a write error is all the game should see. Anything
// written to a regular file past the limit fails too, so a test keeps its checks until the object is gone.

#include <sys/resource.h>

#include <csignal>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = old_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
};
