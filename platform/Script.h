#pragma once

// Scripts: timed touches and commands, one a line, that --script plays and --record writes.

#include <optional>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace platform {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Tap, State, Screenshot, Quit, Key, PadAdd, PadRemove, PadButton, PadAxis, Text, Online };
    double time = 0;
    Kind kind = Kind::State;
    Point point;
    std::string file;
    int line = 0;
    // A key's place on the keyboard (SDL's scancode), a pad's button or axis (SDL's controller enums).
    int code = 0;
    bool down = false;  // a key's or a button's
    int pad = 0;        // the pad's number
    int value = 0;      // an axis's, -32768 to 32767; a PadAdd's layout (0 Xbox, 1 PlayStation, 2 Nintendo)
    std::string text;   // what a text line types, or what an online line says, its escapes undone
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

// Pads a script may name: 0 to 15.
constexpr unsigned long long kScriptPads = 16;

// The most a text line may type, in bytes: more than any box of the game holds.
constexpr size_t kLongestScriptText = 256;

// The most an online line may hold: one of the network's messages as it was heard.
constexpr size_t kLongestOnlineLine = 512;

// Text as a text line writes it: in single quotes, with a backslash before a quote or a backslash, and every byte
// that is not printable ASCII, and '#' (which would start a comment), as \xHH; parseScript reads it back exactly.
std::string scriptText(const std::string& text);

// Parses the text of a script. On a malformed line, returns nullopt and sets error to "script:LINE: …".
std::optional<Script> parseScript(const std::string& text, std::string& error);

}  // namespace platform
