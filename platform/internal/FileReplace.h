#pragma once

// A file written whole or not at all: the bytes go to a new file beside it, which takes the file's name only once
// every byte is on the disk, so that a full disk, a file size limit or a game stopped half way never leaves a
// truncated file under the name, and a failed write leaves nothing behind.

#include <cstddef>
#include <string>

namespace platform {

// Writes `size` bytes as the file at `path`, replacing what was there. A name that stands for something other
// than a regular file (a device, a named pipe, a folder) is never replaced; a link to a regular file keeps
// being one, its target replaced. False on failure, with `why` short enough for a line on the screen: "disk
// full", "no permission", ….
bool replaceFile(const std::string& path, const void* data, size_t size, std::string& why);

// The short reason for a failed write, from its errno.
std::string writeFailure(int err);

}  // namespace platform
