#include "platform/internal/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace platform {

namespace fs = std::filesystem;

std::string writeFailure(int err) {
    switch (err) {
        case ENOSPC:
        case EDQUOT: return "disk full";
        case EFBIG: return "file too large";
        case EACCES:
        case EPERM: return "no permission";
        case EROFS: return "read-only disk";
        case ENOENT:
        case ENOTDIR: return "no such folder";
        default: break;
    }
    std::string text = std::strerror(err);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

bool replaceFile(const std::string& path, const void* data, size_t size, std::string& why) {
    // The file that will take the name: through links, so that a link (a dotfile manager's) stays a link.
    fs::path target = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return false;
        }
        std::error_code ec;
        if (fs::path real = fs::canonical(path, ec); !ec) target = real;
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + "-";
    // A new name of this run's own in the same folder (so that the rename is one step on one disk), made with
    // O_EXCL so that nothing already there, a link planted under the name included, is written through.
    std::string part;
    int fd = -1;
    for (int n = 0; n < 100 && fd < 0; ++n) {
        part = (folder / (stem + std::to_string(n) + ".part")).string();
        fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        why = writeFailure(errno);
        return false;
    }
    int err = 0;
    const char* bytes = static_cast<const char*>(data);
    for (size_t done = 0; done < size && !err;) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) err = errno;
        else if (n == 0) err = EIO;
        else done += static_cast<size_t>(n);
    }
    // On the disk before it takes the name, so that a crash just after cannot leave an empty file under it.
    if (!err && ::fdatasync(fd) != 0 && errno != EINVAL) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(part.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(part.c_str());
        why = writeFailure(err);
        return false;
    }
    return true;
}

}  // namespace platform
