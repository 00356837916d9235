#pragma once

// A window manager of the test's own, on its own connection to a test display and its own thread: it takes
// charge of the screen as a window manager does (every request to map or move a top-level window comes to it),
// honours the requests to move and size, and maps a window only at the request that the test says, so that a
// test can be a manager that loses a window's first requests to be shown, or all of them. It stops when the
// object goes.

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <string>
#include <thread>

class StubWindowManager {
public:
    // Maps a window at its `mapAt`-th request to be mapped (1 is the first); 0 never maps anything.
    StubWindowManager(const std::string& display, int mapAt) : mapAt_(mapAt) {
        display_ = XOpenDisplay(display.c_str());
        if (!display_) return;
        XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(display_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~StubWindowManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) XCloseDisplay(display_);
    }
    StubWindowManager(const StubWindowManager&) = delete;
    StubWindowManager& operator=(const StubWindowManager&) = delete;

    bool started() const { return display_ != nullptr; }
    // How many requests to map a window have come.
    int mapRequests() const { return requests_; }

private:
    void serve() {
        while (!stop_) {
            while (XPending(display_)) {
                XEvent e;
                XNextEvent(display_, &e);
                if (e.type == MapRequest) {
                    const int n = ++requests_;
                    if (mapAt_ > 0 && n >= mapAt_) XMapWindow(display_, e.xmaprequest.window);
                } else if (e.type == ConfigureRequest) {
                    XWindowChanges changes{};
                    changes.x = e.xconfigurerequest.x;
                    changes.y = e.xconfigurerequest.y;
                    changes.width = e.xconfigurerequest.width;
                    changes.height = e.xconfigurerequest.height;
                    changes.border_width = e.xconfigurerequest.border_width;
                    changes.sibling = e.xconfigurerequest.above;
                    changes.stack_mode = e.xconfigurerequest.detail;
                    XConfigureWindow(display_, e.xconfigurerequest.window,
                                     static_cast<unsigned int>(e.xconfigurerequest.value_mask), &changes);
                }
            }
            XFlush(display_);
            pollfd p{ConnectionNumber(display_), POLLIN, 0};
            ::poll(&p, 1, 20);
        }
    }

    Display* display_ = nullptr;
    const int mapAt_;
    std::atomic<int> requests_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
