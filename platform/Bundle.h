#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// A file the game will load, relative to the resource folder, and for a picture the size in points the game
// draws it at (empty for other files).
struct ResourceFile {
    std::string path;
    Size size;
};

// Resources are looked up inside one folder. A name that would leave it (absolute, or with "..") is refused. The
// folder is the one runApplication found (the installed copy, the build tree's, or --data) and names before
// anything loads; the library itself holds no folder of the machine it was built on.
class Bundle {
public:
    static void setResourceDirectory(const std::string& dir);
    static const std::string& resourceDirectory();
    // The path of name.type inside the folder, if the file exists.
    static std::optional<std::string> pathForResource(const std::string& name, const std::string& type);
    // The full path of a relative resource path such as "colors/red/body.png", if it is allowed (it need not exist).
    static std::optional<std::string> resolve(const std::string& relativePath);
};

}  // namespace platform
