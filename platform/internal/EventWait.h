#pragma once

#include <SDL.h>

#include <vector>

namespace platform {

// The window's sleep until the next event, a quit signal or a time limit.
//
// SDL's own wait on X11 wakes itself through the display: at every event it takes in while waiting (the key
// press or the close that quits the game among them) it sends a message to the window on a second connection
// to the display. Nothing orders that connection's requests with the first one's, so a busy display may take
// the message only after the game has closed the window on the first, and the request fails. Xlib hears of it
// as SDL closes that connection at the very end, and its default answer is to end the program with status 1.
//
// That wake is for events pushed from other threads while the loop sleeps; nothing the game acts on comes that
// way (SDL's sound threads push only device events, which wait for the next wake). So on X11 the game sleeps
// on the display's connection itself and SDL only ever polls. Other video drivers keep SDL's wait.
class EventWait {
public:
    // For the window's display, once the window and its renderer are made (an OpenGL renderer makes the window
    // anew, on the same connection). Without a window, or off X11, SDL's wait. `wakeFd`, when not -1, ends the
    // wait as soon as it is readable (the quit signals' pipe).
    explicit EventWait(SDL_Window* window, int wakeFd = -1);

    // The next event, or false when the time ran out or `wakeFd` became readable first.
    bool next(SDL_Event& event, int timeoutMs) const;
    // More files whose input ends the sleep (the game controllers' devices: SDL reads them as it pumps).
    void setDeviceFds(std::vector<int> fds) { devices_ = std::move(fds); }

private:
    int connection_ = -1;  // the X11 connection's file descriptor, or -1 for SDL's wait
    int wakeFd_ = -1;
    std::vector<int> devices_;
};

}  // namespace platform
