#pragma once

// The game's own small files in the user's configuration folder (settings.ini beside window.ini): where they
// live, how they are read (only as a small regular file, without blocking) and how they are written (whole or
// not at all), for the game's code, which sees no more of the platform's file handling than this.

#include <cstddef>
#include <string>

namespace platform {

// $XDG_CONFIG_HOME/kestrin/NAME, else ~/.config/kestrin/NAME; empty when there is no home either. A relative
// XDG_CONFIG_HOME is ignored, as desktops do, so that nothing is kept beneath the folder the game started in.
std::string configFilePath(const std::string& name);

struct ConfigText {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Missing;
    std::string text;    // the whole file, when it was read
    std::string reason;  // why it was refused, to follow its name: "is not a regular file (a named pipe)"
};

// The file at `path` if it is a regular file of at most `limit` bytes; a named pipe, a device, a folder or a
// larger file is refused with the reason, at once. Nothing under the name is Missing.
ConfigText readConfigFile(const std::string& path, size_t limit);

// Writes `text` as the file at `path`, making its folder: a new file beside it takes the name once every byte is
// on the disk, so that a full disk or a game killed half way leaves the old file whole. False with a short reason
// ("disk full", "no permission", "not a regular file") on failure.
bool writeConfigFile(const std::string& path, const std::string& text, std::string& why);

// Removes the file at `path` if a regular file (or a link to one, which goes; its target stays) is there. False
// with the reason when something else stands under the name or it cannot be removed; true when nothing is there.
bool removeConfigFile(const std::string& path, std::string& why);

// A file name or a value read from a file as the log shows it: quoted, bounded, its control bytes escaped.
std::string quotedFileName(const std::string& path);
std::string quotedValue(const std::string& text);

}  // namespace platform
