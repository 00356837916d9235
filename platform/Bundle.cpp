#include "platform/Bundle.h"

#include <filesystem>

namespace platform {

namespace {

// Empty until the program names the folder (runApplication does, before anything loads; the tests' world
// does for each test): the library itself knows no folder of the machine it was built on.
std::string& resourceDir() {
    static std::string dir;
    return dir;
}

}  // namespace

void Bundle::setResourceDirectory(const std::string& dir) { resourceDir() = dir; }

const std::string& Bundle::resourceDirectory() { return resourceDir(); }

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& type) {
    if (name.empty()) return std::nullopt;
    auto path = resolve(type.empty() ? name : name + "." + type);
    if (!path) return std::nullopt;
    std::error_code error;
    // The error_code overload answers false instead of throwing when the path cannot be examined.
    if (!std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    return path;
}

std::optional<std::string> Bundle::resolve(const std::string& relativePath) {
    if (relativePath.empty() || relativePath.front() == '/') return std::nullopt;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        // Whole components are compared, so "a/../b" is refused while "a..b/c" passes.
        if (relativePath.compare(start, end - start, "..") == 0) return std::nullopt;
        start = end + 1;
    }
    const std::string& dir = resourceDir();
    if (dir.empty()) return relativePath;
    return dir.back() == '/' ? dir + relativePath : dir + "/" + relativePath;
}

}  // namespace platform
