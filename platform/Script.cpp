#include "platform/Script.h"

#include <sstream>

#include "platform/internal/NumberText.h"

namespace platform {

namespace {

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

}  // namespace

std::optional<Script> parseScript(const std::string& text, std::string& error) {
    Script script;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    bool seenContent = false;
    double lastTime = 0;
    auto fail = [&](const std::string& what) -> std::optional<Script> {
        error = "script:" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        std::vector<std::string> w = words(line);
        if (w[0] == "seed") {
            if (seenContent) return fail("'seed' may only be the first line");
            unsigned long long n = 0;
            if (w.size() != 2 || !parseUnsigned(w[1], n)) return fail("'seed' needs one whole number");
            script.seed = n;
            seenContent = true;
            continue;
        }
        seenContent = true;
        ScriptEvent ev;
        ev.line = lineNo;
        if (!parseNumber(w[0], ev.time)) return fail("'" + w[0] + "' is not a time in seconds");
        if (ev.time < 0) return fail("the time " + w[0] + " is negative");
        if (ev.time < lastTime) return fail("the time " + w[0] + " is earlier than the line before");
        if (w.size() < 2) return fail("a command is missing after the time");
        const std::string& cmd = w[1];
        if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "tap") {
            ev.kind = cmd == "down"   ? ScriptEvent::Kind::Down
                      : cmd == "move" ? ScriptEvent::Kind::Move
                      : cmd == "up"   ? ScriptEvent::Kind::Up
                                      : ScriptEvent::Kind::Tap;
            double x = 0, y = 0;
            if (w.size() != 4 || !parseNumber(w[2], x) || !parseNumber(w[3], y))
                return fail("'" + cmd + "' needs two numbers, x and y");
            ev.point = {static_cast<float>(x), static_cast<float>(y)};
        } else if (cmd == "state" || cmd == "quit") {
            ev.kind = cmd == "state" ? ScriptEvent::Kind::State : ScriptEvent::Kind::Quit;
            if (w.size() != 2) return fail("'" + cmd + "' takes nothing after it");
        } else if (cmd == "screenshot") {
            ev.kind = ScriptEvent::Kind::Screenshot;
            // The file name is the rest of the line, so that it may hold spaces.
            size_t at = line.find("screenshot") + std::string("screenshot").size();
            ev.file = trim(line.substr(at));
            if (ev.file.empty()) return fail("'screenshot' needs a file name");
        } else {
            return fail("unknown command '" + cmd + "'");
        }
        lastTime = ev.time;
        script.events.push_back(std::move(ev));
    }
    return script;
}

}  // namespace platform
