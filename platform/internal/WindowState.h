#pragma once

// What the window manager has done with the window, asked of X11 directly where SDL does not say or says it
// wrongly, and the one request SDL cannot make without waiting: to show the window.
//
// SDL shows a window on X11 by mapping it and then waiting, with no time limit, until the display says it is
// mapped. Under a window manager the map is only a request to the manager, and a manager that starts at the
// same moment as the game can lose it (it takes charge of the screen between the request and its look at the
// windows already there): the game would then wait inside SDL for good, deaf even to SIGTERM. So the window
// is made hidden, and the driver shows it with showWithoutWaiting, asking again while it is not shown.
//
// SDL also takes every unmapping for minimising: the unmapping a window manager does as it takes charge of a
// window already on screen, and one it never follows with a map, look to SDL like a player's minimise. Only
// the window manager's own word (the window's WM_STATE, or _NET_WM_STATE_HIDDEN) says the window is minimised.

#include <SDL.h>

#include <optional>

namespace platform {

class WindowState {
public:
    // Asks for the window to be mapped and raised, and returns without waiting; false when the window is not
    // on X11 (SDL_ShowWindow is then the way).
    static bool showWithoutWaiting(SDL_Window* window);
    // Whether the window manager has minimised (iconified) the window; nullopt when the window is not on X11.
    static std::optional<bool> minimised(SDL_Window* window);
    // Whether a window manager looks after the window's screen; nullopt when the window is not on X11.
    static std::optional<bool> windowManagerRunning(SDL_Window* window);
    // The same before there is a window: whether a window manager looks after the display SDL's X11 driver
    // opened (asked through a connection of its own); nullopt when SDL's video is not on X11.
    static std::optional<bool> windowManagerOnTheDisplay();
};

}  // namespace platform
