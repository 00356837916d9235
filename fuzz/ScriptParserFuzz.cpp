// Feeds any bytes to the script parser. Beyond not crashing, what it accepts must be a script the game can
// play and the recorder write back, and what it refuses must be a short, printable message with its line.

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/Require.h"
#include "platform/Script.h"
#include "platform/internal/NumberText.h"

using namespace platform;

namespace {

bool printable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

const char* kindName(ScriptEvent::Kind k) {
    switch (k) {
        case ScriptEvent::Kind::Down: return "down";
        case ScriptEvent::Kind::Move: return "move";
        case ScriptEvent::Kind::Up: return "up";
        case ScriptEvent::Kind::Tap: return "tap";
        default: return nullptr;
    }
}

// A key or pad line as the recorder writes it, or "" for the other kinds.
std::string deviceLine(const ScriptEvent& ev) {
    const std::string t = exactText(ev.time);
    const std::string n = std::to_string(ev.pad);
    const char* upDown = ev.down ? " down" : " up";
    switch (ev.kind) {
        case ScriptEvent::Kind::Key:
            return t + " key " + SDL_GetScancodeName(static_cast<SDL_Scancode>(ev.code)) + upDown + "\n";
        case ScriptEvent::Kind::PadAdd: {
            const char* layouts[] = {"xbox", "playstation", "nintendo"};
            REQUIRE(ev.value >= 0 && ev.value < 3);
            return t + " pad " + n + " add " + layouts[ev.value] + "\n";
        }
        case ScriptEvent::Kind::PadRemove: return t + " pad " + n + " remove\n";
        case ScriptEvent::Kind::PadButton:
            return t + " pad " + n + " button " +
                   SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(ev.code)) + upDown + "\n";
        case ScriptEvent::Kind::PadAxis:
            REQUIRE(ev.value >= -32768 && ev.value <= 32767);
            return t + " pad " + n + " axis " +
                   SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(ev.code)) + " " +
                   std::to_string(ev.value) + "\n";
        default: return "";
    }
}

bool written(const ScriptEvent& ev) { return kindName(ev.kind) || !deviceLine(ev).empty(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = parseScript(text, error);
    if (!script) {
        REQUIRE(error.rfind("script:", 0) == 0);
        REQUIRE(printable(error));
        // About forty characters of a word, each escaped to at most four, and the words around them.
        REQUIRE(error.size() < 300);
        return 0;
    }
    // Touches, keys and pads written back as the recorder writes them read back as the very same lines.
    std::string recorded;
    double last = 0;
    for (const ScriptEvent& ev : script->events) {
        REQUIRE(std::isfinite(ev.time) && ev.time >= last && ev.time <= kLatestScriptTime);
        last = ev.time;
        REQUIRE(std::isfinite(ev.point.x) && std::isfinite(ev.point.y));
        if (const char* kind = kindName(ev.kind))
            recorded += exactText(ev.time) + " " + kind + " " + exactText(ev.point.x) + " " + exactText(ev.point.y) + "\n";
        else
            recorded += deviceLine(ev);
    }
    auto again = parseScript(recorded, error);
    REQUIRE(again.has_value());
    size_t i = 0;
    for (const ScriptEvent& ev : script->events) {
        if (!written(ev)) continue;
        REQUIRE(i < again->events.size());
        const ScriptEvent& back = again->events[i++];
        REQUIRE(back.kind == ev.kind && back.time == ev.time && back.point == ev.point);
        REQUIRE(back.code == ev.code && back.down == ev.down && back.pad == ev.pad && back.value == ev.value);
    }
    REQUIRE(i == again->events.size());
    return 0;
}
