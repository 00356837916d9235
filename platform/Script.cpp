/*
 * Turns the text of a script into a seed and a list of timed events, and gives up at the first
 * malformed line. parseScript cuts each line at '#', splits it into words, reads the first word as
 * "seed" or a time, and lets the second decide which fields of one ScriptEvent are filled.
 * Commands with free text go back from a word's offset to the line itself, and textOf undoes the
 * quoting that scriptText writes. Times may not go backwards, so the events come out in the order
 * they are to be played.
 */
#include "platform/Script.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "platform/internal/NumberText.h"
#include "platform/internal/Quote.h"

namespace platform {

namespace {

// The one notion of white space for every line, whatever it holds: what separates words and what a line
// that holds nothing else is made of. Spaces and tabs, and the carriage return of a file written on another
// system; a vertical tab or a form feed is not white space but a stray byte, so a line holding one is refused
// with its number rather than taken for blank.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The offset lets a command that takes the rest of the line read it from the line itself, where
// runs of spaces are still intact.
struct Word {
    std::string text;
    size_t at;  // where it starts in the line
};

// Splits at runs of white space, so no word is ever empty: "1.5 tap 10 20" gives four words at 0,
// 4, 8 and 11. A blank line gives an empty list.
std::vector<Word> words(const std::string& line) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isSpace(line[i])) ++i;
        // White space at the end of the line leads here; without the break an empty word would be
        // added.
        if (i == line.size()) break;
        size_t start = i;
        while (i < line.size() && !isSpace(line[i])) ++i;
        out.push_back({line.substr(start, i - start), start});
    }
    return out;
}

// The words from `from` to `to` (exclusive) as one name, single-spaced: SDL's key names hold spaces ("Left Shift").
std::string joined(const std::vector<Word>& w, size_t from, size_t to) {
    std::string name;
    for (size_t i = from; i < to; ++i) name += (i > from ? " " : "") + w[i].text;
    return name;
}

// Leaves `down` untouched when the word is neither of the two.
bool upOrDown(const std::string& word, bool& down) {
    if (word != "down" && word != "up") return false;
    down = word == "down";
    return true;
}

// The value of a hexadecimal digit in either case, or -1 for any other character, which textOf
// uses as its test.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A text line's words: one quoted string as scriptText writes it, or a bare word without quotes or backslashes.
// nullopt with the reason when it is neither.
std::optional<std::string> textOf(const std::string& rest, std::string& why) {
    // This covers the quoted form too: a tab or a byte of UTF-8 is refused even between quotes and
    // has to come as an escape.
    for (unsigned char c : rest) {
        if (c < 0x20 || c >= 0x7f) {
            why = "'text' holds a byte that is not printable ASCII (write it as \\xHH)";
            return std::nullopt;
        }
    }
    if (rest.empty() || rest[0] != '\'') {
        if (rest.find_first_of("'\\ \t") != std::string::npos) {
            why = "'text' needs one word, or its text in single quotes";
            return std::nullopt;
        }
        return rest;
    }
    std::string out;
    size_t i = 1;
    // Stops at the first quote that is not escaped. For 'a\'b' the escape is consumed as a pair,
    // out becomes a'b, and i ends at 5, the last of the six characters.
    for (; i < rest.size() && rest[i] != '\''; ++i) {
        if (rest[i] != '\\') {
            out += rest[i];
            continue;
        }
        // A backslash that ends the line has nothing to escape; i is then at the end, and the
        // check after the loop reports the missing quote.
        if (++i == rest.size()) break;
        if (rest[i] == '\\' || rest[i] == '\'') {
            out += rest[i];
        } else if (rest[i] == 'x' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
            // For example \x23 gives 2 * 16 + 3 = 35, the '#'. The loop's own step moves past the
            // second digit after i += 2.
            out += static_cast<char>(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            why = "'text' knows the escapes \\\\, \\' and \\xHH only";
            return std::nullopt;
        }
    }
    if (i >= rest.size()) {
        why = "'text' has no closing quote";
        return std::nullopt;
    }
    if (i + 1 != rest.size()) {
        why = "'text' takes nothing after its closing quote";
        return std::nullopt;
    }
    return out;
}

std::string trimEnd(const std::string& s) {
    size_t e = s.size();
    while (e > 0 && isSpace(s[e - 1])) --e;
    return s.substr(0, e);
}

}  // namespace

std::string scriptText(const std::string& text) { return quotedWhole(text, '#'); }

// An empty text, or one of comments and blank lines only, is a valid script with no seed and no
// events. `error` is written only on failure.
std::optional<Script> parseScript(const std::string& text, std::string& error) {
    Script script;
    int lineNo = 0;
    bool seenContent = false;
    double lastTime = 0;
    // Reads lineNo by reference, so the message names the line being parsed at the time of the
    // call.
    auto fail = [&](const std::string& what) -> std::optional<Script> {
        error = "script:" + std::to_string(lineNo) + ": " + what;
        return std::nullopt;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then goes one past it and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // The cut comes before any quotes are looked at, so a '#' inside a quoted text or a file
        // name ends the line as well. Only the tail goes, so word offsets stay right.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        pos = end + 1;
        // Counted before blank lines are skipped, so that numbers in messages match the file.
        ++lineNo;
        const std::vector<Word> w = words(line);
        if (w.empty()) continue;
        if (w[0].text == "seed") {
            // Comments and blank lines may come before the seed, but no event and no other seed.
            if (seenContent) return fail("'seed' may only be the first line");
            unsigned long long n = 0;
            if (w.size() != 2 || !parseUnsigned(w[1].text, n)) return fail("'seed' needs one whole number");
            script.seed = n;
            seenContent = true;
            continue;
        }
        seenContent = true;
        ScriptEvent ev;
        ev.line = lineNo;
        const std::string& time = w[0].text;
        if (!parseNumber(time, ev.time)) return fail(quoted(time) + " is not a time in seconds");
        if (ev.time < 0) return fail("the time " + quoted(time) + " is negative");
        if (ev.time > kLatestScriptTime)
            return fail("the time " + quoted(time) + " is later than one day (86400 seconds)");
        // Equal times pass, and such events keep the order of their lines.
        if (ev.time < lastTime) return fail("the time " + quoted(time) + " is earlier than the line before");
        if (w.size() < 2) return fail("a command is missing after the time");
        const std::string& cmd = w[1].text;
        if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "tap") {
            ev.kind = cmd == "down"   ? ScriptEvent::Kind::Down
                      : cmd == "move" ? ScriptEvent::Kind::Move
                      : cmd == "up"   ? ScriptEvent::Kind::Up
                                      : ScriptEvent::Kind::Tap;
            double x = 0, y = 0;
            if (w.size() != 4 || !parseNumber(w[2].text, x) || !parseNumber(w[3].text, y))
                return fail("'" + cmd + "' needs two numbers, x and y");
            // A point is kept as floats: a number beyond their range would become infinite there.
            ev.point = {static_cast<float>(x), static_cast<float>(y)};
            if (!std::isfinite(ev.point.x) || !std::isfinite(ev.point.y))
                return fail("'" + cmd + "' needs numbers within the range of a point");
        } else if (cmd == "state" || cmd == "quit") {
            ev.kind = cmd == "state" ? ScriptEvent::Kind::State : ScriptEvent::Kind::Quit;
            if (w.size() != 2) return fail("'" + cmd + "' takes nothing after it");
        } else if (cmd == "screenshot") {
            ev.kind = ScriptEvent::Kind::Screenshot;
            // The file name is the rest of the line, so that it may hold spaces.
            if (w.size() < 3) return fail("'screenshot' needs a file name");
            // For "2 screenshot my shot.png" the third word starts at 13, which gives "my
            // shot.png".
            ev.file = trimEnd(line.substr(w[2].at));
        } else if (cmd == "text") {
            ev.kind = ScriptEvent::Kind::Text;
            if (w.size() < 3) return fail("'text' needs something to type");
            std::string why;
            // Trimmed first, because textOf accepts nothing after the closing quote and would
            // refuse a carriage return left at the end.
            auto typed = textOf(trimEnd(line.substr(w[2].at)), why);
            if (!typed) return fail(why);
            // A pair of quotes with nothing between them is well formed for textOf, so emptiness
            // is checked here.
            if (typed->empty()) return fail("'text' needs something to type");
            // Measured after the escapes are undone: \x41 counts as one byte, not four.
            if (typed->size() > kLongestScriptText)
                return fail("'text' types at most " + std::to_string(kLongestScriptText) + " bytes");
            ev.text = std::move(*typed);
        } else if (cmd == "online") {
            // What an online match heard from the other side, as a recording of it keeps it.
            ev.kind = ScriptEvent::Kind::Online;
            if (w.size() < 3) return fail("'online' needs what was heard");
            std::string why;
            auto said = textOf(trimEnd(line.substr(w[2].at)), why);
            if (!said) return fail(why);
            if (said->empty()) return fail("'online' needs what was heard");
            if (said->size() > kLongestOnlineLine)
                return fail("'online' holds at most " + std::to_string(kLongestOnlineLine) + " bytes");
            ev.text = std::move(*said);
        } else if (cmd == "key") {
            ev.kind = ScriptEvent::Kind::Key;
            // The size check comes first, so the last word can't be the command itself or the
            // key's only name.
            if (w.size() < 4 || !upOrDown(w.back().text, ev.down))
                return fail("'key' needs a key's name and 'down' or 'up'");
            // Everything between the command and the last word is the name: "1 key Left Shift
            // down" has five words, and words 2 and 3 make "Left Shift".
            const std::string name = joined(w, 2, w.size() - 1);
            const SDL_Scancode code = SDL_GetScancodeFromName(name.c_str());
            if (code == SDL_SCANCODE_UNKNOWN) return fail("unknown key " + quoted(name));
            ev.code = code;
        } else if (cmd == "pad") {
            unsigned long long n = 0;
            // The range is checked on the unsigned value, before it is narrowed to int.
            if (w.size() < 4 || !parseUnsigned(w[2].text, n) || n >= kScriptPads)
                return fail("'pad' needs a pad number from 0 to " + std::to_string(kScriptPads - 1) + " and what it did");
            ev.pad = static_cast<int>(n);
            const std::string& what = w[3].text;
            if (what == "add") {
                ev.kind = ScriptEvent::Kind::PadAdd;
                // Without a fifth word the layout is xbox; a sixth word is refused below whatever
                // the layout.
                const std::string layout = w.size() == 5 ? w[4].text : "xbox";
                if (w.size() > 5 || (layout != "xbox" && layout != "playstation" && layout != "nintendo"))
                    return fail("'pad N add' takes at most a layout: xbox, playstation or nintendo");
                ev.value = layout == "xbox" ? 0 : layout == "playstation" ? 1 : 2;
            } else if (what == "remove") {
                ev.kind = ScriptEvent::Kind::PadRemove;
                if (w.size() != 4) return fail("'pad N remove' takes nothing after it");
            } else if (what == "button") {
                ev.kind = ScriptEvent::Kind::PadButton;
                if (w.size() != 6 || !upOrDown(w[5].text, ev.down))
                    return fail("'pad N button' needs a button's name and 'down' or 'up'");
                const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(w[4].text.c_str());
                if (b == SDL_CONTROLLER_BUTTON_INVALID) return fail("unknown button " + quoted(w[4].text));
                ev.code = b;
            } else if (what == "axis") {
                ev.kind = ScriptEvent::Kind::PadAxis;
                double v = 0;
                // Fractions and values outside a signed 16-bit axis are refused here, so the cast
                // to int below loses nothing.
                if (w.size() != 6 || !parseNumber(w[5].text, v) || v != std::floor(v) || v < -32768 || v > 32767)
                    return fail("'pad N axis' needs an axis's name and a whole number from -32768 to 32767");
                const SDL_GameControllerAxis a = SDL_GameControllerGetAxisFromString(w[4].text.c_str());
                if (a == SDL_CONTROLLER_AXIS_INVALID) return fail("unknown axis " + quoted(w[4].text));
                ev.code = a;
                ev.value = static_cast<int>(v);
            } else {
                return fail("'pad N' needs add, remove, button or axis, not " + quoted(what));
            }
        } else {
            return fail("unknown command " + quoted(cmd));
        }
        lastTime = ev.time;
        script.events.push_back(std::move(ev));
    }
    return script;
}

}  // namespace platform
