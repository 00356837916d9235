#pragma once

// The real game in a window on a test's X display: started through a shell with a scratch home, configuration
// and pictures folder of its own, playing a script whose state lines report what the game did, and bounded by
// `timeout` so that a game that hangs cannot hang the test. Also the X11 commands a test uses on the display
// (xdotool, xwininfo), and the window's place as the display has it.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ShellText.h"

class WindowedGame {
public:
    struct Geometry {
        int x = 0, y = 0, w = 0, h = 0;  // the window's own area, on the display
        bool viewable = false;
        bool operator==(const Geometry&) const = default;
    };

    // `dir` is the game's scratch folder (made if missing; its config/ keeps window.ini between runs).
    WindowedGame(std::string display, std::filesystem::path dir) : display_(std::move(display)), dir_(std::move(dir)) {
        std::filesystem::create_directories(dir_ / "config");
        std::filesystem::create_directories(dir_ / "Pictures");
    }
    ~WindowedGame() {
        if (game_) ::pclose(game_);
    }
    WindowedGame(const WindowedGame&) = delete;
    WindowedGame& operator=(const WindowedGame&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Starts the game with `script` (its state lines come back through nextState) and the other arguments.
    bool start(const std::string& script, const std::string& args, int timeoutSeconds = 120) {
        using shelltext::quoted;
        std::ofstream(dir_ / "states.txt") << script;
        const std::string cmd = "cd " + quoted(dir_.string()) + " && DISPLAY=" + display_ +
                                " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" +
                                quoted((dir_ / "config").string()) + " XDG_PICTURES_DIR=" +
                                quoted((dir_ / "Pictures").string()) + " HOME=" + quoted(dir_.string()) +
                                " timeout -k 5 " + std::to_string(timeoutSeconds) + " " + quoted(KESTRIN_BINARY) +
                                " --script states.txt " + args + " 2>stderr.txt </dev/null";
        game_ = ::popen(cmd.c_str(), "r");
        return game_ != nullptr;
    }

    // The next state line's JSON, or empty once the game has ended.
    std::string nextState() {
        char buf[8192];
        while (game_ && std::fgets(buf, sizeof buf, game_)) {
            std::string line = buf;
            if (line.rfind("state ", 0) == 0) return line.substr(6);
        }
        return "";
    }

    // Waits for the game to end; its exit status, or -1 when a signal ended it (the timeout's among them).
    int finish() {
        const int raw = ::pclose(game_);
        game_ = nullptr;
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    std::string stderrText() const { return shelltext::readFile(dir_ / "stderr.txt"); }
    std::string windowSettings() const { return shelltext::readFile(dir_ / "config" / "kestrin" / "window.ini"); }

    // A command on the test's display; its standard output.
    std::string x(const std::string& command) const {
        const std::string full = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
        std::string out;
        if (std::FILE* p = ::popen(full.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p)) out += buf;
            ::pclose(p);
        }
        return out;
    }

    // The game's window, or empty when there is none; with `sync`, waits for it to exist.
    std::string window(bool sync = true) const {
        std::string id = x(std::string("xdotool search ") + (sync ? "--sync " : "") + "--name '^Kestrin$'");
        return id.substr(0, id.find('\n'));
    }

    Geometry geometry(const std::string& window) const {
        Geometry g;
        std::istringstream info(x("xwininfo -id " + window));
        for (std::string line; std::getline(info, line);) {
            auto value = [&line](const char* key, int& out) {
                if (const size_t at = line.find(key); at != std::string::npos)
                    out = std::atoi(line.c_str() + at + std::strlen(key));
            };
            value("Absolute upper-left X:", g.x);
            value("Absolute upper-left Y:", g.y);
            value("Width:", g.w);
            value("Height:", g.h);
            if (line.find("Map State: IsViewable") != std::string::npos) g.viewable = true;
        }
        return g;
    }

private:
    std::string display_;
    std::filesystem::path dir_;
    std::FILE* game_ = nullptr;
};
