#pragma once

// The window as the player left it (size, position, full screen), kept in window.ini in the user's
// configuration folder between runs. Nothing of the game itself is kept: every match starts from its defaults.

#include <SDL.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/CommandLine.h"

namespace platform {

struct WindowPlacement {
    int width = 0, height = 0;  // window units, of the window's own area when it was last a window
    std::optional<int> x, y;    // its outer corner (the frame's, title bar and border included), where it opens
    bool fullscreen = false;
    bool operator==(const WindowPlacement&) const = default;
};

// The file's text, or nullopt with the reason when it is not one this game wrote.
std::optional<WindowPlacement> parseWindowSettings(const std::string& text, std::string& error);
std::string formatWindowSettings(const WindowPlacement& placement);

// $XDG_CONFIG_HOME/kestrin/window.ini, else ~/.config/kestrin/window.ini; empty when there is no home either.
std::string windowSettingsPath();
// The saved placement, if a usable one is there. A missing file is nothing to say; one that cannot be read or
// makes no sense gives one log line and is ignored.
std::optional<WindowPlacement> loadWindowSettings(const std::string& path);
// Writes the file, making its folder; a failure gives one log line and nothing else.
bool saveWindowSettings(const std::string& path, const WindowPlacement& placement);

// How the first window opens.
struct StartWindow {
    int width = 480, height = 320;
    std::optional<SDL_Point> position;  // nullopt: centred on the first display
    bool fullscreen = false;
    int reducedScale = 0;  // the scale --scale was reduced to because the display is smaller, else 0
};

// Room kept above a window for its title bar before the window manager has said how tall it is.
constexpr int kTitleBarAllowance = 32;

// The first window from the command line, the saved placement and the usable area of each display (the first is
// the one a new window opens on): --scale N asks for N times the screen, reduced to the largest that fits;
// otherwise the saved size and place, if the title bar would be on a display; otherwise a size that suits the
// first display, centred. --fullscreen starts in full screen; --scale starts in a window; else as saved.
StartWindow chooseStartWindow(const Options& options, const std::optional<WindowPlacement>& saved,
                              const std::vector<SDL_Rect>& usable);

// True when the title bar above a window at `frame` (window units) whose bar is `titleHeight` tall lies on one of
// the displays, far enough that it can be grabbed.
bool titleBarOnScreen(const SDL_Rect& frame, int titleHeight, const std::vector<SDL_Rect>& usable);

}  // namespace platform
