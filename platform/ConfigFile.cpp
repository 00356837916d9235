#include "platform/ConfigFile.h"

#include <signal.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "platform/internal/FileReplace.h"
#include "platform/internal/Quote.h"
#include "platform/internal/SmallFile.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// A page keeps its files in the browser's storage: what changed goes there as soon as it is written.
void keep() {
#ifdef __EMSCRIPTEN__
    EM_ASM({
        if (Module.kestrinKeep) Module.kestrinKeep();
    });
#endif
}

// A game killed while it wrote leaves its unfinished copy beside the file, named after the file and the game's
// process: ".settings.ini.1234-0.part". Once a write has worked, the copies of games that are no longer running
// go; a running one's (a second game at the same time) is left to finish.
void sweepUnfinished(const std::string& path) {
    const fs::path file = path;
    const std::string prefix = "." + file.filename().string() + ".";
    std::error_code ec;
    for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= prefix.size() + 5 || name.compare(0, prefix.size(), prefix) != 0 || !name.ends_with(".part"))
            continue;
        const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 5);
        const size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || dash > 9 ||
            rest.find_first_not_of("0123456789-") != std::string::npos)
            continue;
        const long pid = std::atol(rest.substr(0, dash).c_str());
        if (pid <= 0 || pid == ::getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace

std::string configFilePath(const std::string& name) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return (fs::path(config) / "kestrin" / name).string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return (fs::path(home) / ".config" / "kestrin" / name).string();
    return "";
}

ConfigText readConfigFile(const std::string& path, size_t limit) {
    ConfigText out;
    if (path.empty()) return out;
    SmallFile file = readSmallFile(path, limit);
    switch (file.status) {
        case SmallFile::Status::Read: out.status = ConfigText::Status::Read; break;
        case SmallFile::Status::Missing: out.status = ConfigText::Status::Missing; break;
        case SmallFile::Status::Refused: out.status = ConfigText::Status::Refused; break;
    }
    out.text = std::move(file.text);
    out.reason = std::move(file.reason);
    return out;
}

bool writeConfigFile(const std::string& path, const std::string& text, std::string& why) {
    if (path.empty()) {
        why = "no home folder";
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // A folder that could not be made is said by the write that fails in it.
    if (!replaceFile(path, text.data(), text.size(), why)) return false;
    sweepUnfinished(path);
    keep();
    return true;
}

bool removeConfigFile(const std::string& path, std::string& why) {
    if (path.empty()) return true;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        why = writeFailure(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = writeFailure(errno);
        return false;
    }
    keep();
    return true;
}

std::string quotedFileName(const std::string& path) { return quoted(path, kFileNameLimit); }
std::string quotedValue(const std::string& text) { return quoted(text); }

}  // namespace platform
