#pragma once

// A virtual X display of a test's own: Xvfb on a display number it picks itself, with the openbox window manager
// when there is one (it is what full screen and minimising need), stopped and cleaned up when the object goes.
// The window manager may also be started later, as a desktop's session starts it, and without decorations.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class XDisplay {
public:
    explicit XDisplay(const std::string& screen = "1280x800x24", bool windowManager = true) {
        int fds[2];
        if (::pipe(fds) != 0) {
            error_ = "no pipe for Xvfb";
            return;
        }
        xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                      fds[1]);
        ::close(fds[1]);
        // Xvfb writes the display's number once it takes clients; it closes the pipe by dying when it cannot start.
        const std::string number = readLine(fds[0]);
        ::close(fds[0]);
        if (xvfb_ <= 0 || number.empty()) {
            error_ = "Xvfb cannot start (is the xvfb package installed?)";
            stop(xvfb_);
            xvfb_ = -1;
            return;
        }
        display_ = ":" + number;
        if (windowManager) startWindowManager(true, true);
    }

    // Starts openbox on the display, with or without title bars and borders on the windows it manages; with
    // `waitUntilReady`, returns once it manages the screen (a program that opened its window before that could
    // have it left unmanaged), else at once. False when it cannot start.
    bool startWindowManager(bool decorated, bool waitUntilReady) {
        if (display_.empty() || wm_ > 0) return false;
        // Openbox keeps a log and looks for its settings under these folders: a scratch one of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-wm-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return false;
        home_ = pattern;
        std::filesystem::create_directories(home_ + "/config/openbox");
        if (!decorated) {
            const std::string rc = home_ + "/config/openbox/rc.xml";
            if (std::FILE* f = std::fopen(rc.c_str(), "w")) {
                std::fputs("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\"><applications>"
                           "<application class=\"*\"><decor>no</decor></application></applications></openbox_config>\n",
                           f);
                std::fclose(f);
            }
        }
        // Openbox runs its --startup command once it manages the screen. It starts its command without any of
        // the test's open files, so it says it is ready with a file.
        const std::string ready = home_ + "/ready";
        wm_ = spawn({"openbox", "--sm-disable", "--startup", "touch " + ready}, -1, display_, home_);
        if (wm_ <= 0) return false;
        if (waitUntilReady)
            for (int i = 0; i < 3000 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(10000);
        return true;
    }
    ~XDisplay() {
        stop(wm_);
        stop(xvfb_);
        std::error_code ec;
        if (!home_.empty()) std::filesystem::remove_all(home_, ec);
    }
    XDisplay(const XDisplay&) = delete;
    XDisplay& operator=(const XDisplay&) = delete;

    bool started() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& error() const { return error_; }
    bool hasWindowManager() const { return wm_ > 0; }

private:
    // A line from a pipe, empty at its end or after 30 seconds with nothing, so that a program that hangs
    // cannot hang the test.
    static std::string readLine(int fd) {
        std::string line;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 30000) != 1) return "";
            char c = 0;
            if (::read(fd, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }
    // Starts a program with its output thrown away, keeping only `keepFd` open besides.
    static pid_t spawn(const std::vector<std::string>& args, int keepFd, const std::string& display = "",
                       const std::string& home = "") {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        for (int fd = 3; fd < 256; ++fd)
            if (fd != keepFd) ::close(fd);
        if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
        if (!home.empty()) {
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    static void stop(pid_t pid) {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }

    pid_t xvfb_ = -1, wm_ = -1;
    std::string display_, error_, home_;
};
