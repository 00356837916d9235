#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Window.h"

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
    std::optional<std::string> dataDir;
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

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap, State, Screenshot, Quit };
    double time = 0;
    Kind kind = Kind::State;
    Point point;
    std::string file;
    int line = 0;
};

struct Script {
    std::optional<unsigned long long> seed;
    std::vector<ScriptEvent> events;
};

// Parses the text of a script. On a malformed line, returns nullopt and sets error to "script:LINE: …".
std::optional<Script> parseScript(const std::string& text, std::string& error);

// What the game hands the driver.
struct GameHooks {
    // Builds the window's contents (the launch step); called once the platform is ready.
    std::function<std::shared_ptr<Window>()> launch;
    // The JSON object printed after "state " for a state line, at the run loop's current time.
    std::function<std::string()> stateJson;
};

// Runs the game: in a window with real time, or headless with virtual time, playing the script if any.
// Returns the process's exit status.
int runApplication(const Options& options, const GameHooks& hooks);

}  // namespace platform
