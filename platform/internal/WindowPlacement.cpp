#include "platform/internal/WindowPlacement.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/Log.h"
#include "platform/internal/FileReplace.h"
#include "platform/internal/SmallFile.h"

namespace platform {

namespace {

std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool parseInt(const std::string& text, int& out) {
    if (text.empty() || text.size() > 9) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    for (size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    out = std::atoi(text.c_str());
    return true;
}

}  // namespace

std::optional<WindowPlacement> parseWindowSettings(const std::string& text, std::string& error) {
    WindowPlacement p;
    bool haveWidth = false, haveHeight = false;
    std::istringstream lines(text);
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line == "[window]") continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            error = "line " + std::to_string(number) + " is not 'name = value'";
            return std::nullopt;
        }
        const std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        int n = 0;
        if (key == "fullscreen") {
            if (value != "0" && value != "1" && value != "true" && value != "false") {
                error = "fullscreen must be true or false";
                return std::nullopt;
            }
            p.fullscreen = value == "1" || value == "true";
            continue;
        }
        // Names it does not know are left for a later version of the game.
        if (key != "width" && key != "height" && key != "x" && key != "y") continue;
        if (!parseInt(value, n)) {
            error = key + " is not a whole number";
            return std::nullopt;
        }
        const bool side = key == "width" || key == "height";
        if (side ? n > kLargestWindowSide : (n < -kFarthestWindowCorner || n >= kFarthestWindowCorner)) {
            error = key + " is beyond any display";
            return std::nullopt;
        }
        if (key == "width") p.width = n, haveWidth = true;
        else if (key == "height") p.height = n, haveHeight = true;
        else if (key == "x") p.x = n;
        else p.y = n;
    }
    if (!haveWidth || !haveHeight || p.width <= 0 || p.height <= 0) {
        error = "no window size";
        return std::nullopt;
    }
    // A place needs both its numbers.
    if (!p.x || !p.y) p.x.reset(), p.y.reset();
    return p;
}

std::string formatWindowSettings(const WindowPlacement& p) {
    std::string text = "# Kestrin's window as it was when the game last closed.\n[window]\n";
    text += "width = " + std::to_string(p.width) + "\n";
    text += "height = " + std::to_string(p.height) + "\n";
    if (p.x && p.y) {
        text += "x = " + std::to_string(*p.x) + "\n";
        text += "y = " + std::to_string(*p.y) + "\n";
    }
    text += std::string("fullscreen = ") + (p.fullscreen ? "true" : "false") + "\n";
    return text;
}

std::string windowSettingsPath() {
    namespace fs = std::filesystem;
    // A relative XDG_CONFIG_HOME is ignored, as desktops do, so that the game never writes its settings beneath
    // whatever folder it happened to be started from.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return (fs::path(config) / "kestrin" / "window.ini").string();
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return (fs::path(home) / ".config" / "kestrin" / "window.ini").string();
    return "";
}

std::optional<WindowPlacement> loadWindowSettings(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // The folder is the user's: whatever stands under the name is looked at before it is read, so that a named
    // pipe cannot hold the start for ever, nor /dev/zero or a huge sparse file fill the memory.
    const SmallFile file = readSmallFile(path, kWindowSettingsLimit);
    if (file.status == SmallFile::Status::Missing) return std::nullopt;
    if (file.status == SmallFile::Status::Refused) {
        log("window settings: %@ %@; the window opens as new", path, file.reason);
        return std::nullopt;
    }
    std::string error;
    auto placement = parseWindowSettings(file.text, error);
    if (!placement) log("window settings: %@: %@; the window opens as new", path, error);
    return placement;
}

bool saveWindowSettings(const std::string& path, const WindowPlacement& placement) {
    namespace fs = std::filesystem;
    if (path.empty()) return false;
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written beside and moved over the old file, so that a game stopped half way leaves the old one whole.
    const std::string text = formatWindowSettings(placement);
    std::string why;
    if (replaceFile(path, text.data(), text.size(), why)) return true;
    log("window settings: cannot write %@ (%@); the window's size is not kept", path, why);
    return false;
}

}  // namespace platform
