#include "platform/internal/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

SmallFile refused(std::string reason) {
    SmallFile f;
    f.status = SmallFile::Status::Refused;
    f.reason = std::move(reason);
    return f;
}

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a file";
}

// The reason for a file that is not one the game can read, or empty when it is.
std::string unfit(const struct stat& st, size_t limit) {
    if (!S_ISREG(st.st_mode)) return std::string("is not a regular file (") + kindOf(st.st_mode) + ")";
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit)
        return "is larger than " + std::to_string(limit) + " bytes";
    return "";
}

std::string cannotRead(int err) { return std::string("cannot be read (") + std::strerror(err) + ")"; }

}  // namespace

SmallFile readSmallFile(const std::string& path, size_t limit) {
    // Looked at before it is opened, so that a device is never opened at all (opening one can have effects of its
    // own), and again once open, since the name may have been given to something else in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return refused(cannotRead(errno));
    }
    if (std::string why = unfit(st, limit); !why.empty()) return refused(why);
    // Without O_NONBLOCK a named pipe put there since would hold the open until something wrote to it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        return refused(cannotRead(errno));
    }
    SmallFile f;
    if (::fstat(fd, &st) != 0) {
        f = refused(cannotRead(errno));
    } else if (std::string why = unfit(st, limit); !why.empty()) {
        f = refused(why);
    } else {
        // One byte past the limit is asked for, to see a file that grew since it was looked at.
        std::string text(limit + 1, '\0');
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                f = refused(cannotRead(errno));
                break;
            }
            if (n == 0) break;
            got += static_cast<size_t>(n);
        }
        if (f.status != SmallFile::Status::Refused) {
            if (got > limit) {
                f = refused("is larger than " + std::to_string(limit) + " bytes");
            } else {
                text.resize(got);
                f.status = SmallFile::Status::Read;
                f.text = std::move(text);
            }
        }
    }
    ::close(fd);
    return f;
}

}  // namespace platform
