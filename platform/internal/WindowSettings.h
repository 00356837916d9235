#pragma once

// How the first window opens: from the command line, the placement kept in window.ini (WindowPlacement) and
// the displays there are.

#include <SDL.h>

#include <optional>
#include <vector>

#include "platform/CommandLine.h"
#include "platform/internal/WindowPlacement.h"

namespace platform {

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
// first display, centred. --fullscreen starts in full screen; --scale starts in a window; else as saved, or in
// full screen on a handheld (below) whatever was saved.
StartWindow chooseStartWindow(const Options& options, const std::optional<WindowPlacement>& saved,
                              const std::vector<SDL_Rect>& usable, bool handheld = false);

// A handheld as it comes: a screen of at most 1280 x 800 (`display`, the first display's whole area) with no
// window manager to give a window a frame (a game console's own session), or under gamescope, the full-screen
// compositor of a console mode. There a window is no use: the game fills the screen.
constexpr int kHandheldWidth = 1280, kHandheldHeight = 800;
bool isHandheld(SDL_Rect display, std::optional<bool> windowManager, bool underGamescope);

// True when the title bar above a window at `frame` (window units) whose bar is `titleHeight` tall lies on one of
// the displays, far enough that it can be grabbed.
bool titleBarOnScreen(const SDL_Rect& frame, int titleHeight, const std::vector<SDL_Rect>& usable);

}  // namespace platform
