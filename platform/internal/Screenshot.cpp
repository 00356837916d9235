/*
 * Picks a folder for pictures and writes the window's pixels there as a PNG named after the local
 * time. picturesFolder tries the environment, then the user-dirs.dirs setting, then home, and
 * gives an empty string when none of them is a folder. saveScreenshot accepts such an empty string
 * and turns it into a log line and a reason. Nothing is kept between calls.
 */
#include "platform/internal/Screenshot.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Log.h"
#include "platform/internal/SmallFile.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// xdg-user-dirs writes a few hundred bytes.
constexpr size_t kUserDirsLimit = 65536;

bool isFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload gives false for a missing or unreadable path instead of throwing.
    return !path.empty() && fs::is_directory(path, ec);
}

// XDG_PICTURES_DIR="$HOME/Pictures" in user-dirs.dirs, with $HOME put in.
std::string picturesFromUserDirs(const std::string& home) {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path file = config && config[0] == '/' ? fs::path(config) : fs::path(home) / ".config";
    // Read as the game's own small files are: a named pipe or a device under the name would hold F12 for good.
    const SmallFile dirs = readSmallFile((file / "user-dirs.dirs").string(), kUserDirsLimit);
    std::istringstream in(dirs.text);
    // The first line that yields an absolute path wins; a relative value is passed over and the
    // search goes on.
    for (std::string line; std::getline(in, line);) {
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.rfind(key, 0) != 0) continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        // With home "/home/me", "$HOME/Pictures" loses its first 5 characters and becomes
        // "/home/me/Pictures".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        if (!value.empty() && value[0] == '/') return value;
    }
    return "";
}

}  // namespace

std::string picturesFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    if (const char* env = std::getenv("XDG_PICTURES_DIR"); env && env[0] == '/' && isFolder(env)) return env;
    if (std::string fromFile = picturesFromUserDirs(home); isFolder(fromFile)) return fromFile;
    return isFolder(home) ? home : "";
}

std::string screenshotName(const std::tm& t) {
    char text[64];
    std::strftime(text, sizeof text, "kestrin-%Y%m%d-%H%M%S.png", &t);
    return text;
}

std::string saveScreenshot(const Pixmap& pixels, const std::string& folder, std::time_t now, std::string* why) {
    if (folder.empty()) {
        log("screenshot: there is no pictures or home folder to save it in");
        if (why) *why = "no pictures folder";
        return "";
    }
    std::tm local{};
    localtime_r(&now, &local);
    const std::string name = screenshotName(local);
    // Drops the four characters of ".png" so that a counter can go before the extension.
    const std::string stem = name.substr(0, name.size() - 4);
    fs::path path = fs::path(folder) / name;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link also counts as a taken name.
    // With x.png and x-2.png present, n = 2 tries x-2.png, n = 3 tries x-3.png, and the loop ends
    // there.
    for (int n = 2; fs::exists(fs::symlink_status(path, ec)) && n < 1000; ++n)
        path = fs::path(folder) / (stem + "-" + std::to_string(n) + ".png");
    std::string reason;
    if (!pixels.savePNG(path.string(), &reason)) {
        log("screenshot: cannot write %@: %@", path.string(), reason);
        if (why) *why = reason;
        return "";
    }
    log("screenshot: %@", path.string());
    return path.string();
}

}  // namespace platform
