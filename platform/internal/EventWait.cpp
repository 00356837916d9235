#include "platform/internal/EventWait.h"

#include <poll.h>

#include "platform/Inbox.h"

#include <algorithm>

// Last: Xlib's names (None, Window...) must not meet the game's.
#include <SDL_syswm.h>

namespace platform {

EventWait::EventWait(SDL_Window* window, int wakeFd) : wakeFd_(wakeFd) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display)
        connection_ = ConnectionNumber(info.info.x11.display);
#else
    (void)window;
#endif
}

bool EventWait::next(SDL_Event& event, int timeoutMs) const {
    if (connection_ < 0) {
        // SDL's wait cannot also watch the pipe, so it is cut into short sleeps while there is one to watch.
        if (wakeFd_ >= 0) {
            pollfd wake{wakeFd_, POLLIN, 0};
            if (::poll(&wake, 1, 0) == 1) return false;
            timeoutMs = std::min(timeoutMs, 250);
        }
        // Work posted by the network wakes SDL's wait with an event of its own (see WindowDriver).
        if (hasPostedWork()) return false;
        return SDL_WaitEventTimeout(&event, timeoutMs) != 0;
    }
    // What came in while the game was busy may already be read off the connection (Xlib reads events while it
    // waits for a reply), so it is taken in first; pumping also sends what the game asked of the display.
    SDL_PumpEvents();
    if (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return true;
    std::vector<pollfd> fds{{connection_, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {postedWorkFd(), POLLIN, 0}};
    for (int fd : devices_) fds.push_back({fd, POLLIN, 0});
    // An interrupted poll is never restarted: a signal ends the wait. A pipe of -1 is skipped by poll.
    ::poll(fds.data(), fds.size(), timeoutMs);
    if (wakeFd_ >= 0 && (fds[1].revents & POLLIN)) return false;
    // A message from the network: the loop runs it before it looks at the display again.
    if (fds[2].revents & POLLIN) return false;
    return SDL_PollEvent(&event) != 0;
}

}  // namespace platform
