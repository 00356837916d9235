// The script format: every kind of line, and malformed lines reported with their number.

#include <gmock/gmock.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/Script.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

// Feeds script text to parseScript and checks what comes back: for well-formed text the seed and
// the events, and for malformed text no script and a message that starts with "script:", the line
// number and a colon. Tables of inputs drive most tests, and each test builds its own text, so the
// tests share no state and can run in any order. The text tests also run scriptText's output back
// through parseScript, which ties the writer to the reader. SDL is used only for its key, button
// and axis constants.
TEST(Script, EveryKindOfLineIsRead) {
    std::string error;
    auto script = parseScript(
        "# a comment line\n"
        "seed 77   # the seed comes first\n"
        "\n"
        "0 down 10 20\n"
        "0.5 move 11.5 -3\n"
        "0.5 up 12 22\n"
        "  1 tap 240 160\n"
        "2 state\n"
        "2.25 screenshot shots/first frame.png\n"
        "3 quit\n",
        error);
    // An assertion rather than an expectation, because the lines below dereference the script.
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->seed, 77u);
    using K = ScriptEvent::Kind;
    struct Expected {
        double time;
        K kind;
        Point point;
        std::string file;
        int line;
    };
    const Expected expected[] = {
        {0, K::Down, {10, 20}, "", 4},     {0.5, K::Move, {11.5f, -3}, "", 5},
        {0.5, K::Up, {12, 22}, "", 6},     {1, K::Tap, {240, 160}, "", 7},
        {2, K::State, {}, "", 8},          {2.25, K::Screenshot, {}, "shots/first frame.png", 9},
        {3, K::Quit, {}, "", 10},
    };
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // the events.
    ASSERT_EQ(script->events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScriptEvent& e = script->events[i];
        EXPECT_EQ(e.time, expected[i].time) << i;
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.point, expected[i].point) << i;
        EXPECT_EQ(e.file, expected[i].file) << i;
        EXPECT_EQ(e.line, expected[i].line) << i;
    }
    // Empty text is a valid script without events, not a failure; a failure returns no script at
    // all.
    auto empty = parseScript("", error);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->events.empty());
    EXPECT_FALSE(empty->seed);
}

// Keys by SDL's names for their places (some of two words), pads by number with SDL's names for buttons and axes.
TEST(Script, KeyAndPadLinesNameWhatWasPressedAsSDLNamesIt) {
    std::string error;
    // The last word of a key line is the direction and what stands before it is the name. That is
    // how "down down" presses the Down key and how "Left Shift" can hold a space.
    auto script = parseScript(
        "0 key Left Shift down\n"
        "0.1 key down down\n"
        "0.2 key Return up\n"
        "1 pad 0 add\n"
        "1 pad 3 add playstation\n"
        "1.5 pad 3 button dpleft down\n"
        "2 pad 0 axis lefty -32768\n"
        "2 pad 15 axis righttrigger 32767\n"
        "3 pad 3 remove\n",
        error);
    ASSERT_TRUE(script) << error;
    using K = ScriptEvent::Kind;
    // One row serves several kinds of event, and the loop compares every field, so fields that a
    // kind does not use must come back as zero or false.
    struct Expected {
        K kind;
        int code, pad, value;
        bool down;
    };
    // A pad added without a type has value 0, and "playstation" gives 1. The axis rows hold both
    // ends of the accepted range, -32768 and 32767, and pad 15 is the highest number taken.
    const Expected expected[] = {
        {K::Key, SDL_SCANCODE_LSHIFT, 0, 0, true},
        {K::Key, SDL_SCANCODE_DOWN, 0, 0, true},
        {K::Key, SDL_SCANCODE_RETURN, 0, 0, false},
        {K::PadAdd, 0, 0, 0, false},
        {K::PadAdd, 0, 3, 1, false},
        {K::PadButton, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 3, 0, true},
        {K::PadAxis, SDL_CONTROLLER_AXIS_LEFTY, 0, -32768, false},
        {K::PadAxis, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 15, 32767, false},
        {K::PadRemove, 0, 3, 0, false},
    };
    ASSERT_EQ(script->events.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const ScriptEvent& e = script->events[i];
        EXPECT_EQ(e.kind, expected[i].kind) << i;
        EXPECT_EQ(e.code, expected[i].code) << i;
        EXPECT_EQ(e.pad, expected[i].pad) << i;
        EXPECT_EQ(e.value, expected[i].value) << i;
        EXPECT_EQ(e.down, expected[i].down) << i;
    }
    const char* bad[] = {
        "1 key Return\n",           "1 key Nokey down\n",          "1 key Return sideways\n",
        "1 key down\n",             "1 pad 16 add\n",              "1 pad -1 add\n",
        "1 pad x add\n",            "1 pad 0\n",                   "1 pad 0 add sega\n",
        "1 pad 0 add xbox more\n",  "1 pad 0 remove now\n",        "1 pad 0 button z down\n",
        "1 pad 0 button a\n",       "1 pad 0 axis leftx\n",        "1 pad 0 axis leftx 32768\n",
        "1 pad 0 axis leftx -32769\n", "1 pad 0 axis leftx 0.5\n", "1 pad 0 axis sideways 3\n",
        "1 pad 0 wave\n",
    };
    for (const char* text : bad) {
        EXPECT_FALSE(parseScript(text, error)) << text;
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix.
        EXPECT_EQ(error.rfind("script:1: ", 0), 0u) << text << " gave " << error;
    }
}

TEST(Script, MalformedLinesAreReportedWithTheirLineNumber) {
    // The text is a std::string because one case holds a NUL byte, at which a C string would end.
    struct Case {
        std::string text;
        const char* prefix;
    };
    // Beyond single bad words, the table covers rules between lines: times may not go back, and a
    // seed may come neither after an event nor twice. A text of 257 bytes is one too long. A bare
    // # is refused even between quotes and has to be written as \x23. The NUL literal is split in
    // two so that the 5 is not taken into the octal escape.
    const Case cases[] = {
        {"1 jump 3 4\n", "script:1: "},
        {"# comment\n\n1 down 3\n", "script:3: "},
        {"1 down 3 4 5\n", "script:1: "},
        {"1 down x 4\n", "script:1: "},
        {"-1 state\n", "script:1: "},
        {"2 state\n1 state\n", "script:2: "},
        {"soon state\n", "script:1: "},
        {"1\n", "script:1: "},
        {"1 state now\n", "script:1: "},
        {"1 quit 2\n", "script:1: "},
        {"1 screenshot\n", "script:1: "},
        {"1 state\nseed 4\n", "script:2: "},
        {"seed\n", "script:1: "},
        {"seed -4\n", "script:1: "},
        {"seed 1\nseed 2\n", "script:2: "},
        {"1 tap nan 3\n", "script:1: "},
        // Numbers that are finite as doubles but not as the floats a point is kept in.
        {"1 move 1e39 1e39\n", "script:1: "},
        {"1 down 3 -4e38\n", "script:1: "},
        {"1e39 state\n", "script:1: "},
        {"86400.5 state\n", "script:1: "},
        {"1 tap 1e-400 3\n", "script:1: "},
        // A NUL byte inside a number does not end it.
        {std::string("1\0" "5 state\n", 9), "script:1: "},
        // Vertical tabs and form feeds are stray bytes, not white space, wherever they stand.
        {"\v\n", "script:1: "},
        {"\f\n", "script:1: "},
        {"# fine\n\v # only a comment\n", "script:2: "},
        {" \f\t# a comment after a form feed\n", "script:1: "},
        {"1\vtap 240 128\n", "script:1: "},
        {"1 tap\f240 128\n", "script:1: "},
        // Text lines: something to type, one bare word or one quoted text with known escapes, printable bytes.
        {"1 text\n", "script:1: "},
        {"1 text ''\n", "script:1: "},
        {"1 text two words\n", "script:1: "},
        {"1 text 'open\n", "script:1: "},
        {"1 text 'done' more\n", "script:1: "},
        {"1 text 'a\\n'\n", "script:1: "},
        {"1 text 'a\\x4'\n", "script:1: "},
        {"1 text 'a\\'\n", "script:1: "},
        {"1 text it's\n", "script:1: "},
        {"1 text back\\slash\n", "script:1: "},
        {"1 text '\x01'\n", "script:1: "},
        {"1 text '\xc3\xa9'\n", "script:1: "},
        {"1 text '" + std::string(257, 'x') + "'\n", "script:1: "},
        {"1 text 'a#b'\n", "script:1: "},
    };
    for (const Case& c : cases) {
        // Declared afresh for each case, so that a message left by an earlier one cannot pass for
        // this one's.
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error)) << c.text;
        EXPECT_EQ(error.rfind(c.prefix, 0), 0u) << c.text << " gave " << error;
        EXPECT_GT(error.size(), std::string(c.prefix).size()) << "says what is wrong";
    }
}

// A text line types what it quotes, and scriptText quotes any text so that it reads back byte for byte.
TEST(Script, TextLinesTypeWhatTheyQuote) {
    // None of these lines ends in a newline, so the last line of a script needs none. Spaces after
    // a bare word are dropped, while those inside quotes are kept. Hex digits may be of either
    // case. Backslashes are doubled for C++: the script itself reads 'it\'s'.
    const struct {
        const char* line;
        std::string typed;
    } read[] = {
        {"1 text 192.168.1.20", "192.168.1.20"},
        {"1 text K7QX2M   ", "K7QX2M"},
        {"1 text 'two words'", "two words"},
        {"1 text ' padded '  # a comment", " padded "},
        {"1 text 'it\\'s'", "it's"},
        {"1 text 'a\\\\b'", "a\\b"},
        {"1 text '\\x23\\x41\\xc3\\xA9'", "#A\xc3\xa9"},
    };
    for (const auto& r : read) {
        std::string error;
        auto script = parseScript(r.line, error);
        ASSERT_TRUE(script) << r.line << ": " << error;
        ASSERT_EQ(script->events.size(), 1u);
        EXPECT_EQ(script->events[0].kind, ScriptEvent::Kind::Text) << r.line;
        EXPECT_EQ(script->events[0].text, r.typed) << r.line;
    }
    // The 256 # signs are the longest text allowed. Each is written as the four characters \x23,
    // 1024 in all, so the limit counts the bytes typed, not the characters written.
    for (const std::string& text :
         {std::string("plain"), std::string("a b#c'd\\e"), std::string("\x01\x7f\xff\n\t"), std::string(256, '#')}) {
        std::string error;
        auto script = parseScript("2 text " + scriptText(text) + "\n", error);
        ASSERT_TRUE(script) << scriptText(text) << ": " << error;
        EXPECT_EQ(script->events[0].text, text) << scriptText(text);
        // The written form must be printable ASCII without a #, or the parser would refuse it.
        for (unsigned char c : scriptText(text)) EXPECT_TRUE(c >= 0x20 && c < 0x7f && c != '#') << scriptText(text);
    }
}

// Every byte that counts as white space anywhere counts as white space everywhere: a line of nothing else is
// blank, and between words any of them separates.
TEST(Script, EveryKindOfWhiteSpaceSeparatesWordsAndMakesBlankLines) {
    std::string error;
    auto script = parseScript(
        "\t\n"
        " \r\n"
        "\t # a comment between tabs \t\n"
        " \t\r\n"
        "1\ttap 240\t128\r\n"
        "\t2 state\t# and a comment\n"
        "86400 screenshot \ta b.png \t\r\n",
        error);
    ASSERT_TRUE(script) << error;
    ASSERT_EQ(script->events.size(), 3u);
    EXPECT_EQ(script->events[0].kind, ScriptEvent::Kind::Tap);
    // The parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(script->events[0].point, (Point{240, 128}));
    EXPECT_EQ(script->events[0].line, 5);
    EXPECT_EQ(script->events[1].kind, ScriptEvent::Kind::State);
    EXPECT_EQ(script->events[2].time, kLatestScriptTime) << "the latest time is allowed";
    EXPECT_EQ(script->events[2].file, "a b.png");
}

// An error shows a bounded, escaped part of the offending word, whatever the word holds.
TEST(Script, AnErrorQuotesAShortEscapedPartOfTheWord) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // A word is cut after 40 characters and marked with dots. Control and high bytes appear as hex
    // escapes, and a quote is escaped so that it cannot be mistaken for the closing one. The \x9b
    // literal is split because the digits 31 would otherwise join its hex escape.
    const Case cases[] = {
        {"1 " + std::string(10'000'000, 'x') + "\n", "'" + std::string(40, 'x') + "...'"},
        {"1 \x1b[2J\x07\n", "'\\x1b[2J\\x07'"},
        {"\x9b" "31m state\n", "'\\x9b31m'"},
        {"1 it's\n", "'it\\'s'"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseScript(c.text, error));
        EXPECT_THAT(error, HasSubstr(c.shown)) << c.shown;
        // The longest quotation here takes 45 characters: 40 of the word, three dots and two
        // quotes. That leaves at most 74 for the rest of the message, even for a word of ten
        // million bytes.
        EXPECT_LT(error.size(), 120u);
        for (unsigned char ch : error) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << "raw byte " << int(ch) << " in " << error;
    }
}

}  // namespace
