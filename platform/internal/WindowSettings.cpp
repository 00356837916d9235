#include "platform/internal/WindowSettings.h"

#include <algorithm>

#include "platform/internal/Letterbox.h"

namespace platform {

namespace {

constexpr int kMinWidth = 240, kMinHeight = 160;

}  // namespace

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
                              const std::vector<SDL_Rect>& usable, bool handheld) {
    StartWindow w;
    const SDL_Rect first = usable.empty() ? SDL_Rect{0, 0, 480, 320} : usable.front();
    if (options.scale > 0) {
        int k = options.scale;
        while (k > 1 && (480 * k > first.w || 320 * k + kTitleBarAllowance > first.h)) --k;
        if (k != options.scale) w.reducedScale = k;
        w.width = 480 * k;
        w.height = 320 * k;
        w.fullscreen = options.fullscreen;
        return w;
    }
    w.fullscreen = options.fullscreen || (saved && saved->fullscreen) || handheld;
    if (saved) {
        // A size from a larger display than any there now is cut to the first display, never below the least
        // the game allows.
        w.width = std::max(kMinWidth, std::min(saved->width, std::max(kMinWidth, first.w)));
        w.height = std::max(kMinHeight, std::min(saved->height, std::max(kMinHeight, first.h - kTitleBarAllowance)));
        if (saved->x && saved->y) {
            const SDL_Rect frame{*saved->x, *saved->y, w.width, w.height};
            // The bar's own height is known only once the window is up; the driver looks again then.
            if (titleBarOnScreen(frame, 0, usable)) w.position = SDL_Point{*saved->x, *saved->y};
        }
        return w;
    }
    const int k = render::firstWindowScale(first.w, first.h);
    w.width = 480 * k;
    w.height = 320 * k;
    return w;
}

bool isHandheld(SDL_Rect display, std::optional<bool> windowManager, bool underGamescope) {
    // Both sides of the screen count whichever way up it is held: some handhelds report a portrait panel.
    const int longSide = std::max(display.w, display.h), shortSide = std::min(display.w, display.h);
    if (longSide <= 0 || longSide > kHandheldWidth || shortSide > kHandheldHeight) return false;
    return underGamescope || windowManager == false;
}

}  // namespace platform
