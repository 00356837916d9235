#pragma once

// The game's own small files (window.ini, settings.ini) live in a folder that is the user's, where anything can
// stand under their names: a named pipe, a device, a folder, a huge or sparse file, or a link to any of these.
// They are read here only when they are a regular file of a size such a file can have, opened without
// blocking, and never read past that size; anything else is refused with the reason.

#include <cstddef>
#include <string>

namespace platform {

struct SmallFile {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Missing;
    std::string text;    // the whole file, when it was read
    std::string reason;  // why it was refused, to follow its name in a log line: "is not a regular file (a folder)"
};

// Reads the file at `path` if it is a regular file of at most `limit` bytes. A name with nothing under it is
// Missing, which is nothing to say.
SmallFile readSmallFile(const std::string& path, size_t limit);

}  // namespace platform
