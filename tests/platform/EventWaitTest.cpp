// The window's sleep until the next event, on X11 in a virtual display: the close a window manager sends ends
// it, whether it comes while the game sleeps or was read off the display's connection before. While the game
// sleeps the display is made to do what a busy one may: take the game's own connection first and SDL's second
// connection to the display only once the window is gone. Whatever SDL had sent on that second connection then
// fails as SDL closes it, and Xlib's default answer to a failed request is to end the program with status 1.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/RunLoop.h"
#include "platform/Script.h"
#include "platform/Window.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WindowDriver.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/XDisplay.h"

// Last: Xlib's names (None, Window, True...) would clash with the platform's and GoogleTest's.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace {

struct FailedRequest {
    bool gameConnection;
    int request;
    int error;
};
std::vector<FailedRequest> gFailed;
Display* gGameConnection = nullptr;

int noteFailure(Display* display, XErrorEvent* e) {
    gFailed.push_back({display == gGameConnection, e->request_code, e->error_code});
    return 0;
}

// Whether the thread sleeps in a poll of three descriptors or more (the display's, the quit signals', the network's
// handed-over work, and the controllers' once the first frame has opened them) with a time limit,
// as the run loop does waiting for the next event; Xlib waiting for a reply polls one without a limit. /proc's
// syscall file shows it.
bool sleepsWaitingForEvents(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    std::string number, fds, count, limit;
    if (!(in >> number >> fds >> count >> limit) || number == "running") return false;
    const long call = std::stol(number);
    const unsigned long n = std::stoul(count, nullptr, 16), l = std::stoul(limit, nullptr, 16);
#ifdef SYS_poll
    if (call == SYS_poll) return n >= 3 && static_cast<int>(l) >= 0;
#endif
    if (call == SYS_ppoll) return n >= 3 && l != 0;
    return false;
}

bool canSeeThreads() {
    std::ifstream in("/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/syscall");
    std::string first;
    return static_cast<bool>(in >> first);
}

class EventWaitOnX11 : public Driver {
protected:
    // The game in a window with nothing to do until --quit-after; the window manager's close comes while it
    // sleeps, or is read off the connection before the loop starts. The game's run loop time when it quit.
    double closeAndRun(bool whileSleeping) {
        XDisplay x("640x480x24", false);
        if (!x.started()) {
            skipped_ = "no X11 test: " + x.error();
            return 0;
        }
        if (whileSleeping && !canSeeThreads()) {
            skipped_ = "no X11 test: /proc does not show what a thread is doing";
            return 0;
        }
        ScopedEnv video("SDL_VIDEODRIVER", "x11");
        ScopedEnv displayEnv("DISPLAY", x.display().c_str());
        EXPECT_EQ(SDL_Init(0), 0);
        // Set before SDL's video starts: SDL passes errors on to the handler it found and puts that one back as
        // it quits, before it closes its connections.
        gFailed.clear();
        const XErrorHandler before = XSetErrorHandler(noteFailure);
        platform::Options o;
        o.scale = 1;
        o.quitAfter = 30;  // only if the close is lost
        platform::ScriptRecorder recorder;
        std::atomic<bool> over{false};
        double quitAt = -1;
        {
            platform::WindowDriver driver(o, hooks_, recorder);
            EXPECT_TRUE(driver.open());
            SDL_SysWMinfo wm;
            SDL_VERSION(&wm.version);
            EXPECT_TRUE(driver.sdlWindow() && SDL_GetWindowWMInfo(driver.sdlWindow(), &wm) &&
                        wm.subsystem == SDL_SYSWM_X11);
            Display* display = gGameConnection = wm.info.x11.display;
            // Made here: the other thread makes no round trip on the game's connection, whose reply the sleeping
            // game would read.
            XEvent close{};
            close.xclient.type = ClientMessage;
            close.xclient.window = wm.info.x11.window;
            close.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            close.xclient.format = 32;
            close.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            close.xclient.data.l[1] = CurrentTime;
            if (!whileSleeping) {
                // The reply comes after the close on the connection, so Xlib holds the close once it is back.
                XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
                XSync(display, False);
            }

            platform::Audio::init(true);
            platform::RunLoop::main().reset(0);
            auto window = platform::Window::create();
            const pid_t game = static_cast<pid_t>(::syscall(SYS_gettid));
            // Once the game sleeps, the display is held for the game's connection alone and the close comes on
            // it; the hold is let go only after the window is gone.
            std::thread person([&] {
                if (!whileSleeping) return;
                while (!over && !sleepsWaitingForEvents(game)) std::this_thread::yield();
                if (over) return;
                XGrabServer(display);
                XSendEvent(display, close.xclient.window, False, NoEventMask, &close);
                XFlush(display);
            });
            EXPECT_EQ(driver.run(*window, platform::Script{}), 0);
            over = true;
            person.join();
            quitAt = platform::RunLoop::main().now();
            window.reset();
        }
        // The window is gone; the display takes SDL's other connection again, and SDL closes it.
        XUngrabServer(gGameConnection);
        XSync(gGameConnection, False);
        platform::Audio::shutdown();
        SDL_Quit();
        XSetErrorHandler(before);
        gGameConnection = nullptr;
        for (const FailedRequest& f : gFailed)
            ADD_FAILURE() << "X request " << f.request << (f.request == X_SendEvent ? " (SendEvent)" : "")
                          << " failed with error " << f.error << " on "
                          << (f.gameConnection ? "the game's connection" : "another connection");
        return quitAt;
    }
    std::string skipped_;
};

TEST_F(EventWaitOnX11, AWindowClosedWhileTheGameSleepsQuitsWithNothingLeftToFail) {
    const double quitAt = closeAndRun(true);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_LT(quitAt, 30) << "the close did not end the game";
}

TEST_F(EventWaitOnX11, ACloseAlreadyReadOffTheConnectionEndsTheGameWithoutWaiting) {
    const double quitAt = closeAndRun(false);
    if (!skipped_.empty()) GTEST_SKIP() << skipped_;
    EXPECT_LT(quitAt, 30) << "the game slept through the close";
}

}  // namespace
