/*
 * Carries the window's size, place and full-screen state from one run to the next as a small text
 * file, and works out how the first window opens. Loading reads the whole file and hands it to the
 * parser, which yields either a complete placement or a reason that is logged. The formatter
 * writes the same names the parser reads, so the two must change together. The chooser takes the
 * placement, if there is one, and fits it to the command line and the displays present.
 */
#include "platform/internal/WindowSettings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Log.h"
#include "platform/internal/Letterbox.h"

namespace platform {

namespace {

constexpr int kMinWidth = 240, kMinHeight = 160;

// The carriage return counts as blank, so a file with CRLF line ends parses the same. Text that is
// all blanks gives an empty string.
std::string trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Nine characters at most, sign included, keep the value within an int: the largest is 999999999.
// A plus sign, a lone minus or any other character is refused, and `out` is then left as it was.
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

// The first bad line ends the parse and nothing read before it is kept. A name given twice takes
// its later value.
std::optional<WindowPlacement> parseWindowSettings(const std::string& text, std::string& error) {
    WindowPlacement p;
    bool haveWidth = false, haveHeight = false;
    std::istringstream lines(text);
    int number = 0;
    for (std::string raw; std::getline(lines, raw);) {
        ++number;
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';' || line == "[window]") continue;
        // Only the first equals sign splits the line; any further ones belong to the value.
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
        if (key == "width") p.width = n, haveWidth = true;
        else if (key == "height") p.height = n, haveHeight = true;
        else if (key == "x") p.x = n;
        else p.y = n;
    }
    // Width and height must both have been given and be positive, while a place and the
    // full-screen flag may be missing.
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
    std::error_code ec;
    // With an error code `exists` does not throw: a path that cannot be examined counts as absent
    // and nothing is logged.
    if (path.empty() || !std::filesystem::exists(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // An empty file sets the fail state on `text`, not on `in`, so it passes the check below and
    // is turned down by the parser for having no size.
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        log("window settings: cannot read %@; the window opens as new", path);
        return std::nullopt;
    }
    std::string error;
    auto placement = parseWindowSettings(text.str(), error);
    if (!placement) log("window settings: %@: %@; the window opens as new", path, error);
    return placement;
}

bool saveWindowSettings(const std::string& path, const WindowPlacement& placement) {
    namespace fs = std::filesystem;
    if (path.empty()) return false;
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the file in it
    // fails and `ok` stays false.
    fs::create_directories(fs::path(path).parent_path(), ec);
    // Written beside and moved over the old file, so that a game stopped half way leaves the old one whole.
    const std::string part = path + ".part";
    // The inner block closes the stream before the rename. `ok` is read after the flush, so a
    // write that fails late, as on a full disk, still counts as a failure.
    bool ok = false;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (out) {
            out << formatWindowSettings(placement);
            out.flush();
            ok = static_cast<bool>(out);
        }
    }
    if (ok) {
        fs::rename(part, path, ec);
        ok = !ec;
    }
    if (!ok) {
        // This reuses `ec`, which is harmless because `ok` already holds the result.
        fs::remove(part, ec);
        log("window settings: cannot write %@; the window's size is not kept", path);
    }
    return ok;
}

bool titleBarOnScreen(const SDL_Rect& frame, int titleHeight, const std::vector<SDL_Rect>& usable) {
    const int top = frame.y - titleHeight;
    // A window narrower than 100 units must have its whole width on the display.
    const int grab = std::min(frame.w, 100);
    for (const SDL_Rect& d : usable) {
        if (top < d.y || frame.y > d.y + d.h) continue;
        // Each display is judged alone; overlaps are not added up. On a display from 0 to 1920, a
        // 480-wide window at x = -300 shows 180 units and passes, while at x = -400 it shows 80
        // and does not.
        const int overlap = std::min(frame.x + frame.w, d.x + d.w) - std::max(frame.x, d.x);
        if (overlap >= grab) return true;
    }
    return false;
}

StartWindow chooseStartWindow(const Options& options, const std::optional<WindowPlacement>& saved,
                              const std::vector<SDL_Rect>& usable) {
    StartWindow w;
    // With no display reported, the sums below go by an area of one 480 by 320 screen.
    const SDL_Rect first = usable.empty() ? SDL_Rect{0, 0, 480, 320} : usable.front();
    if (options.scale > 0) {
        // On a 1920 by 1080 area, scale 4 needs 1280 + 32 units of height and is too tall; scale 3
        // needs 1440 by 992 and fits, so `reducedScale` becomes 3. The loop stops at 1 even if
        // that does not fit.
        int k = options.scale;
        while (k > 1 && (480 * k > first.w || 320 * k + kTitleBarAllowance > first.h)) --k;
        if (k != options.scale) w.reducedScale = k;
        w.width = 480 * k;
        w.height = 320 * k;
        w.fullscreen = options.fullscreen;
        return w;
    }
    w.fullscreen = options.fullscreen || (saved && saved->fullscreen);
    if (saved) {
        // A size from a larger display than any there now is cut to the first display, never below the least
        // the game allows.
        w.width = std::max(kMinWidth, std::min(saved->width, std::max(kMinWidth, first.w)));
        // A saved height of 1000 on a 768-high area becomes 768 - 32 = 736. The inner maximum
        // keeps the upper limit from dropping below the least height on a very small display.
        w.height = std::max(kMinHeight, std::min(saved->height, std::max(kMinHeight, first.h - kTitleBarAllowance)));
        if (saved->x && saved->y) {
            const SDL_Rect frame{*saved->x, *saved->y, w.width, w.height};
            // The bar's own height is known only once the window is up; the driver looks again then.
            if (titleBarOnScreen(frame, 0, usable)) w.position = SDL_Point{*saved->x, *saved->y};
        }
        return w;
    }
    // With nothing saved, `position` stays empty and the size is a whole multiple of the 480 by
    // 320 screen.
    const int k = render::firstWindowScale(first.w, first.h);
    w.width = 480 * k;
    w.height = 320 * k;
    return w;
}

}  // namespace platform
