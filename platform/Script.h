#pragma once

// Scripts: timed touches and commands, one a line, that --script plays and --record writes.

#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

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

// The latest time a script line may have: one day of game time. A later one is an error, so that no script
// keeps a headless run busy for longer than anyone means it to.
constexpr double kLatestScriptTime = 86400;

// The largest script file that is read; a larger one is refused before it is read.
constexpr unsigned long long kLargestScript = 64ULL * 1024 * 1024;

// Parses the text of a script. On a malformed line, returns nullopt and sets error to "script:LINE: …".
std::optional<Script> parseScript(const std::string& text, std::string& error);

}  // namespace platform
