/*
 * Answers questions about a window's state by reading X11 properties, and maps a window with a
 * bare Xlib request. The calls that take a window borrow SDL's own connection through x11Window,
 * while windowManagerOnTheDisplay opens one for itself. Both window manager questions end in
 * managerOn, and property reads go through readProperty. Nothing is kept between calls, and a
 * build without SDL's X11 driver gives false or nullopt throughout.
 */
#include "platform/internal/WindowState.h"

// Last: Xlib's names (None, Window...) must not meet the game's.
#include <SDL_syswm.h>

#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#endif

namespace platform {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The connection belongs to SDL and is only borrowed here, so it must not be closed.
struct X11Window {
    Display* display = nullptr;
    ::Window window = 0;
};

std::optional<X11Window> x11Window(SDL_Window* window) {
    if (!window) return std::nullopt;
    SDL_SysWMinfo info;
    // SDL checks this version before filling the struct; left unset, the query can fail.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display)
        return std::nullopt;
    return X11Window{info.info.x11.display, info.info.x11.window};
}

// The 32-bit items of a property of `window`, at most `most` of them.
template <typename Item>
bool readProperty(Display* display, ::Window window, Atom name, Atom type, long most, Item* out, unsigned long& count) {
    Atom actualType = 0;
    int format = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    count = 0;
    // The length counts 32-bit units, so a 32-bit property yields at most `most` items and `out`
    // needs room for that many; a longer one is cut.
    if (XGetWindowProperty(display, window, name, 0, most, False, type, &actualType, &format, &count, &after,
                           &data) != Success)
        return false;
    // Success alone proves little: a property that is absent or of another type also returns it,
    // with no items.
    const bool ok = data && format == 32 && actualType == type;
    // Xlib hands 32-bit items back as longs, whatever the size of a long.
    if (ok)
        for (unsigned long i = 0; i < count; ++i) out[i] = static_cast<Item>(reinterpret_cast<unsigned long*>(data)[i]);
    else
        count = 0;
    if (data) XFree(data);
    return ok;
}

// A window manager that follows the desktop's conventions names a window of its own on the root window.
bool managerOn(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    ::Window own[1] = {0};
    unsigned long count = 0;
    return readProperty(display, DefaultRootWindow(display), check, XA_WINDOW, 1, own, count) && count == 1 &&
           own[0] != 0;
}
#endif

}  // namespace

bool WindowState::showWithoutWaiting(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const auto x = x11Window(window);
    if (!x) return false;
    XMapRaised(x->display, x->window);
    // Sends the buffered request without waiting for a reply, as XSync would.
    XFlush(x->display);
    return true;
#else
    (void)window;
    return false;
#endif
}

std::optional<bool> WindowState::minimised(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const auto x = x11Window(window);
    if (!x) return std::nullopt;
    const Atom wmState = XInternAtom(x->display, "WM_STATE", False);
    long state[2] = {0, 0};
    unsigned long count = 0;
    // The property's type is the WM_STATE atom itself, hence the same atom twice.
    if (readProperty(x->display, x->window, wmState, wmState, 2, state, count) && count >= 1 && state[0] == IconicState)
        return true;
    const Atom netState = XInternAtom(x->display, "_NET_WM_STATE", False);
    const Atom hidden = XInternAtom(x->display, "_NET_WM_STATE_HIDDEN", False);
    Atom states[32] = {};
    if (readProperty(x->display, x->window, netState, XA_ATOM, 32, states, count))
        for (unsigned long i = 0; i < count; ++i)
            if (states[i] == hidden) return true;
    return false;
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> WindowState::windowManagerRunning(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    const auto x = x11Window(window);
    if (!x) return std::nullopt;
    return managerOn(x->display);
#else
    (void)window;
    return std::nullopt;
#endif
}

std::optional<bool> WindowState::windowManagerOnTheDisplay() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    // XOpenDisplay goes by the environment and may reach an X server, such as XWayland, even while
    // SDL draws through another driver.
    if (!driver || std::string_view(driver) != "x11") return std::nullopt;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    const bool running = managerOn(display);
    XCloseDisplay(display);
    return running;
#else
    return std::nullopt;
#endif
}

}  // namespace platform
