#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

// What the command line asked for.
struct Options {
    bool headless = false;
    std::optional<std::string> script;
    std::optional<std::string> record;
    std::optional<double> quitAfter;
    std::optional<unsigned long long> seed;
    int scale = 0;  // 0: chosen from the display
    bool fullscreen = false;
    bool mute = false;
    bool noRumble = false;
    // The computer's level for Vs Computer ("classic", "easy", "hard" or "master"): the board starts it at once.
    std::optional<std::string> computer;
    // Start from the default settings and forget the kept ones.
    bool resetSettings = false;
    std::optional<std::string> dataDir;
    // Online play, started at once: host (on hostPort; 0 lets the system choose, -1 the game's own port), join a
    // host's ADDRESS[:PORT], or through the relay at a ws:// or wss:// URL, a room ("new" or a code). The game
    // checks the addresses themselves.
    bool host = false;
    int hostPort = -1;
    std::optional<std::string> join;
    std::optional<std::string> relay;
    std::optional<std::string> room;
    bool online() const { return host || join || room; }
};

struct ParsedCommandLine {
    Options options;
    // -1: go on and run. Otherwise exit with this status after printing `output` (to stdout for --help and
    // --version, to stderr for errors).
    int exitStatus = -1;
    std::string output;
};

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);  // args without the program name
std::string usageText();

}  // namespace platform
