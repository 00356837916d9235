// Runs the real game binary headless on scripts, from the home screen into each mode, and reads what it
// prints: the state lines on standard output and the diagnostic lines on standard error.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/WorldTest.h"
#include "tests/support/ShellText.h"

namespace fs = std::filesystem;

namespace {

using shelltext::quoted;
using shelltext::readFile;

struct Outcome {
    // Stays -1 unless the command exited normally, so it cannot equal a real exit status.
    int status = -1;
    std::string out;
    std::string err;
    std::vector<std::string> states;  // the JSON of each "state " line, in order
};

class GameBinary : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("kestrin-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an interrupted run could have this very name
        // and hand its old files to this test.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        WorldTest::TearDown();
    }

    // Waits for the game to end, then reads back both captured streams; the next run in the same
    // test overwrites those files. The arguments go into the shell command unquoted, so one string
    // can carry several options. The dummy drivers spare the run a display and a sound device.
    Outcome run(const std::string& args) {
        std::string cmd = "cd " + quoted(dir.string()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                          quoted(KESTRIN_BINARY) + " " + args + " >stdout.txt 2>stderr.txt </dev/null";
        Outcome r;
        int raw = std::system(cmd.c_str());
        // system() returns a wait status, not an exit status: on Linux an exit with 2 arrives as
        // 512, and WEXITSTATUS takes the 2 out.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = readFile(dir / "stdout.txt");
        r.err = readFile(dir / "stderr.txt");
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            // rfind at position 0 matches only at the start of the line, and substr(6) drops the
            // six characters of the prefix.
            if (line.rfind("state ", 0) == 0) r.states.push_back(line.substr(6));
        }
        return r;
    }

    Outcome runScript(const std::string& script, const std::string& args = "") {
        std::ofstream(dir / "play.txt") << script;
        return run("--headless --seed 7 --script play.txt" + (args.empty() ? "" : " " + args));
    }

    fs::path dir;
};

// The raw JSON text of a top-level key's value (a number, string, literal, or a bracketed array).
std::string value(const std::string& json, const std::string& key) {
    // A text search, not a parser: the first match wins at whatever depth, which works because the
    // names used inside players and arrows differ from the top-level ones. The quotes and colon
    // keep "time" from matching "timer".
    std::string needle = "\"" + key + "\":";
    size_t at = json.find(needle);
    if (at == std::string::npos) return "<missing>";
    size_t start = at + needle.size(), end = start;
    if (json[start] == '[' || json[start] == '{') {
        // Follows the nesting to the bracket that closes the first one: for [[1,2],[3,4]] depth
        // goes 1, 2, 1, 2, 1, 0, and the extra step of end takes in the last bracket. Brackets
        // inside strings are counted too, so the values must not contain them.
        int depth = 0;
        for (; end < json.size(); ++end) {
            if (json[end] == '[' || json[end] == '{') ++depth;
            if (json[end] == ']' || json[end] == '}') {
                if (--depth == 0) {
                    ++end;
                    break;
                }
            }
        }
    } else if (json[start] == '"') {
        // The result keeps both quotes, which is why the tests compare with "\"home\"". The next
        // quote ends the value, so the text must not hold an escaped one.
        end = json.find('"', start + 1) + 1;
    } else {
        end = json.find_first_of(",}", start);
    }
    return json.substr(start, end - start);
}

// stod throws on null or <missing>, so asking for a key without a number fails the test instead of
// yielding 0.
double number(const std::string& json, const std::string& key) { return std::stod(value(json, key)); }

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Counts nested structure as well as plain text: "[" occurs 3 times in [[1,2],[3,4]], the
    // outer list and its two members.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Looks only at the first 24 bytes: the 8-byte signature, the first chunk's length and its type
// IHDR at 12, then the width at 16 and the height at 20. The pixels are not examined.
bool isPngOfSize(const fs::path& p, unsigned width, unsigned height) {
    std::string d = readFile(p);
    if (d.size() < 24 || d.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || d.compare(12, 4, "IHDR") != 0) return false;
    // PNG stores numbers with the high byte first: 00 00 01 E0 is 256 + 224 = 480. Each byte
    // becomes unsigned before it is widened, or a signed E0 would fill the upper bits with ones.
    auto be32 = [&](size_t i) {
        return (static_cast<unsigned>(static_cast<unsigned char>(d[i])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(d[i + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(d[i + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(d[i + 3]));
    };
    return be32(16) == width && be32(20) == height;
}

// A drag down and to the left of red's figure: the arrow goes up and to the right, and lands on the grass
// well short of the second figure.
const char* const kRedShot =
    "2.0 down 300 200\n"
    "2.1 move 280 210\n"
    "2.2 move 250 225\n"
    "2.3 move 220 240\n"
    "2.4 up 200 250\n"
    "2.42 state\n";

// Follows one shot through four snapshots: the home screen, the fresh match, the arrow in the air,
// and the arrow at rest.
TEST_F(GameBinary, TwoPlayersFromTheHomeScreen) {
    Outcome r = runScript(std::string("0.5 state\n"
                                  "1.0 tap 240 128\n"
                                  "1.5 state\n") +
                      kRedShot +
                      "12 state\n"
                      "12 screenshot two.png\n"
                      "12.5 quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    // Three state lines come from this script and one from kRedShot. ASSERT ends the test on a
    // mismatch, since the indexes below would otherwise run past the vector.
    ASSERT_EQ(r.states.size(), 4u) << r.out;

    EXPECT_EQ(value(r.states[0], "screen"), "\"home\"");
    EXPECT_EQ(value(r.states[0], "mode"), "null");
    EXPECT_EQ(value(r.states[0], "players"), "[]");

    EXPECT_EQ(value(r.states[1], "screen"), "\"match\"");
    EXPECT_EQ(value(r.states[1], "mode"), "\"two\"");
    EXPECT_EQ(value(r.states[1], "currentPlayer"), "0");
    EXPECT_EQ(value(r.states[1], "againstComp"), "false");
    EXPECT_EQ(value(r.states[1], "healthVisible"), "true");
    EXPECT_EQ(value(r.states[1], "sfxvolume"), "1");
    EXPECT_EQ(value(r.states[1], "soundOn"), "true");
    // Each player object has one id key, so counting the keys counts the players.
    EXPECT_EQ(countOf(value(r.states[1], "players"), "\"id\":"), 2);
    EXPECT_EQ(countOf(value(r.states[1], "targets"), "["), 3);  // the list and two rectangles

    // Taken at 2.42, only 0.02 seconds after the release, so the arrow is still in the air.
    EXPECT_EQ(number(r.states[2], "flyCount"), 1);
    EXPECT_EQ(value(r.states[2], "currentPlayer"), "1") << "the turn passes at the launch";
    EXPECT_NE(value(r.states[2], "arrows").find("\"flying\":true"), std::string::npos);

    EXPECT_EQ(number(r.states[3], "flyCount"), 0);
    EXPECT_NE(value(r.states[3], "arrows").find("\"flying\":false"), std::string::npos) << r.states[3];
    EXPECT_EQ(value(r.states[3], "paused"), "true") << "player 2's banner waits for a touch";

    // One line for each of the six sounds, so this also shows that none was loaded twice.
    EXPECT_EQ(countOf(r.err, "sound file path: "), 6) << r.err;
    EXPECT_NE(r.err.find("hit grass"), std::string::npos) << r.err;
    EXPECT_TRUE(isPngOfSize(dir / "two.png", 480, 320));
}

TEST_F(GameBinary, ComputerAnswersTheShot) {
    Outcome r = runScript(std::string("1.0 tap 240 178\n"
                                  "1.5 state\n") +
                      kRedShot +
                      "30 state\n"
                      "30 screenshot computer.png\n"
                      "30.5 quit\n",
                      "--computer classic");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.out;
    EXPECT_EQ(value(r.states[0], "mode"), "\"computer\"");
    EXPECT_EQ(value(r.states[0], "againstComp"), "true");
    EXPECT_EQ(value(r.states[0], "healthVisible"), "true");
    EXPECT_EQ(value(r.states[1], "currentPlayer"), "1");
    // By now the computer has shot back and it is red's turn again, with both arrows at rest.
    EXPECT_EQ(value(r.states[2], "currentPlayer"), "0") << r.states[2];
    EXPECT_EQ(value(r.states[2], "opponentsMove"), "false");
    EXPECT_EQ(countOf(value(r.states[2], "arrows"), "\"flying\":false"), 2) << r.states[2];
    EXPECT_EQ(value(r.states[2], "paused"), "false") << "no banners against the computer";
    EXPECT_TRUE(isPngOfSize(dir / "computer.png", 480, 320));
}

TEST_F(GameBinary, PracticeAgainstTheTarget) {
    Outcome r = runScript(std::string("1.0 tap 240 227\n"
                                  "1.5 state\n") +
                      kRedShot +
                      "12 state\n"
                      "12 screenshot practice.png\n"
                      "12.5 quit\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.out;
    EXPECT_EQ(value(r.states[0], "mode"), "\"practice\"");
    EXPECT_EQ(value(r.states[0], "healthVisible"), "false");
    EXPECT_EQ(countOf(value(r.states[0], "players"), "\"id\":"), 1);
    // Again the list and two rectangles, although practice has a single player.
    EXPECT_EQ(countOf(value(r.states[0], "targets"), "["), 3);
    EXPECT_EQ(number(r.states[1], "flyCount"), 1);
    EXPECT_EQ(value(r.states[1], "currentPlayer"), "0") << "in practice the same figure shoots again";
    EXPECT_EQ(number(r.states[2], "flyCount"), 0);
    EXPECT_NE(value(r.states[2], "arrows").find("\"flying\":false"), std::string::npos);
    EXPECT_TRUE(isPngOfSize(dir / "practice.png", 480, 320));
}

TEST_F(GameBinary, AboutScreenAndBackFromTheOptions) {
    // No quit line: the run ends by itself after the last entry, with status 0. The taps open the
    // about screen, leave it, start a match, open its options and go home from there.
    Outcome r = runScript(
        "1.0 tap 240 276\n"
        "1.5 state\n"
        "2.0 tap 450 20\n"
        "2.5 state\n"
        "3.0 tap 240 128\n"
        "4.0 tap 455 20\n"   // the options button
        "5.0 tap 40 285\n"   // the overlay's home area
        "5.5 state\n"
        "5.5 screenshot home.png\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.out;
    EXPECT_EQ(value(r.states[0], "screen"), "\"about\"");
    EXPECT_EQ(value(r.states[1], "screen"), "\"home\"");
    EXPECT_EQ(value(r.states[2], "screen"), "\"home\"");
    EXPECT_EQ(value(r.states[2], "sfxvolume"), "null") << "the overlay went with its match";
    EXPECT_NE(r.err.find("hit!"), std::string::npos) << r.err;
    EXPECT_TRUE(isPngOfSize(dir / "home.png", 480, 320));
}

// Vs Computer asks for the level, headless too, where Classic is the one preselected since no settings are read;
// --computer names the level and the board starts the match at it, as the board did before there were levels.
TEST_F(GameBinary, VsComputerAsksForTheLevelUnlessTheCommandLineNamesIt) {
    const std::string script = "1.0 tap 240 178\n1.3 state\n"
                               "1.4 key Down down\n1.45 key Down up\n1.5 state\n"
                               "1.6 key Down down\n1.65 key Down up\n1.7 key Return down\n1.75 key Return up\n"
                               "2.1 state\n";
    Outcome picked = runScript(script);
    ASSERT_EQ(picked.status, 0) << picked.err;
    ASSERT_EQ(picked.states.size(), 3u) << picked.out;
    EXPECT_EQ(value(picked.states[0], "screen"), "\"home\"");
    EXPECT_EQ(value(picked.states[0], "mode"), "null") << "the picker, not a match";
    EXPECT_EQ(value(picked.states[1], "focus"), "\"classic\"") << "the first key shows the preselected board";
    EXPECT_EQ(value(picked.states[2], "mode"), "\"computer\"");
    EXPECT_EQ(value(picked.states[2], "computer"), "\"easy\"") << "Down then Enter picked the next board";

    Outcome named = runScript(script, "--computer hard");
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(named.states.size(), 3u) << named.out;
    EXPECT_EQ(value(named.states[0], "mode"), "\"computer\"") << "right after the board's fade";
    EXPECT_EQ(value(named.states[0], "computer"), "\"hard\"");
    EXPECT_EQ(value(named.states[2], "computer"), "\"hard\"") << "the keys aim in the match, and pick nothing";
}

// The menus from the keys alone: the first press shows the focus, Tab moves it, Esc on the menu puts it on the
// quit board and Enter there ends the run as Ctrl+Q does, with status 0 and nothing more played.
TEST_F(GameBinary, TheKeysMoveTheMenusFocusAndTheQuitBoardEndsTheRun) {
    Outcome r = runScript(
        "0.5 state\n"
        "1.0 key Down down\n1.05 key Down up\n"
        "1.1 key Tab down\n1.15 key Tab up\n"
        "1.2 state\n"
        "1.5 key Escape down\n1.55 key Escape up\n"
        "1.6 state\n"
        "2.0 key Return down\n2.05 key Return up\n"
        "9.0 state\n");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.out;
    EXPECT_EQ(value(r.states[0], "focus"), "null") << "no ring before a key was pressed";
    EXPECT_EQ(value(r.states[1], "focus"), "\"vsComputer\"");
    EXPECT_EQ(value(r.states[2], "focus"), "\"quit\"");
    EXPECT_EQ(value(r.states[2], "screen"), "\"home\"") << "Esc asks nothing and quits nothing";
    EXPECT_EQ(value(r.states[2], "pads"), "[]");
    EXPECT_NE(r.err.find("\nquit\n"), std::string::npos) << "the quit board's line: " << r.err;
}

TEST_F(GameBinary, CommandLineErrorsStopBeforeAnythingRuns) {
    Outcome unknown = run("--no-such-option");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("--no-such-option"), std::string::npos) << unknown.err;
    EXPECT_TRUE(unknown.out.empty());

    // The fault is on the third line, counting the comment as the first. The tap before it is
    // valid, so finding no trace of a started game shows that the whole script is checked before
    // any of it is played.
    std::ofstream(dir / "bad.txt") << "# a comment\n1.0 tap 240 128\n2.0 jump 10 10\n3.0 state\n";
    Outcome malformed = run("--headless --script bad.txt");
    EXPECT_EQ(malformed.status, 2);
    EXPECT_NE(malformed.err.find("script:3:"), std::string::npos) << malformed.err;
    EXPECT_EQ(malformed.out.find("state "), std::string::npos) << "nothing was played";
    EXPECT_EQ(malformed.err.find("sound file path"), std::string::npos) << "nothing was started";

    Outcome missing = run("--headless --script no-such-file.txt");
    EXPECT_EQ(missing.status, 2);

    // A known option with a value it does not accept ends like an unknown one.
    Outcome scale = run("--headless --scale 7");
    EXPECT_EQ(scale.status, 2);
}

// Missing files stop the game at once with a short message; files that are there but broken are said once each
// and stand in as placeholders of their size, so the figures keep their hit boxes and the way home works.
TEST_F(GameBinary, BrokenResourcesAreNamedAndTheGameStaysUsable) {
    fs::create_directories(dir / "empty");
    // The folder name is relative, which works because run() changes into dir first.
    Outcome empty = run("--headless --data empty --quit-after 0");
    EXPECT_EQ(empty.status, 1);
    // Three lines at most, although every file is missing: the message names a few and sums up the
    // rest with a count of more.
    EXPECT_LE(countOf(empty.err, "\n"), 3) << empty.err;
    EXPECT_NE(empty.err.find("are missing"), std::string::npos) << empty.err;
    EXPECT_NE(empty.err.find(" more"), std::string::npos) << empty.err;
    EXPECT_EQ(empty.err.find("image not found"), std::string::npos) << "nothing was started";

    fs::copy(KESTRIN_SOURCE_DIR "/resources", dir / "broken", fs::copy_options::recursive);
    fs::remove(dir / "broken/colors/red/arrow.png");
    Outcome missingOne = run("--headless --data broken --quit-after 0");
    EXPECT_EQ(missingOne.status, 1);
    EXPECT_NE(missingOne.err.find("colors/red/arrow.png"), std::string::npos) << missingOne.err;
    // Put back because a missing file stops the game at start-up, and the next runs are about
    // files that are present but broken.
    fs::copy_file(KESTRIN_SOURCE_DIR "/resources/colors/red/arrow.png", dir / "broken/colors/red/arrow.png");

    const std::vector<std::string> broken = {"options/optionsbutton", "colors/blue/body", "colors/red/body"};
    // All three scales are spoiled, so no intact file of another scale can take the picture's
    // place.
    for (const std::string& name : broken)
        for (const char* suffix : {".png", "@2x.png", "@3x.png"}) std::ofstream(dir / "broken" / (name + suffix)) << "junk";
    const char* const script =
        "1.0 tap 240 128\n"
        "1.5 state\n"
        "4.0 tap 455 20\n"  // the options button
        "4.5 state\n"
        "5.0 tap 40 285\n"  // the overlay's home area
        "5.5 state\n";
    std::ofstream(dir / "play.txt") << script;
    // The same script and seed with the good resources gives the reference, so the hit boxes can
    // be compared as text without writing coordinates into the test.
    Outcome intact = run("--headless --seed 7 --script play.txt");
    Outcome r = run("--headless --seed 7 --data broken --script play.txt");
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.states.size(), 3u) << r.out;
    ASSERT_EQ(intact.states.size(), 3u) << intact.out;
    EXPECT_EQ(value(r.states[0], "targets"), value(intact.states[0], "targets")) << "the hit boxes keep their size";
    EXPECT_EQ(value(r.states[1], "options"), "true") << "the options button still opens the overlay";
    EXPECT_EQ(value(r.states[2], "screen"), "\"home\"") << "and the way home works";
    // Exactly one message for each picture, although three of its files are junk. The path starts
    // with broken/ because that is the folder given to --data.
    for (const std::string& name : broken) EXPECT_EQ(countOf(r.err, "cannot be decoded: broken/" + name + ".png ("), 1) << name << "\n" << r.err;
}

// Whatever cannot be written (state lines, a screenshot, a recording that fills its disk part way) is said once
// on standard error, the run plays on to its end, and its status then says something was lost.
TEST_F(GameBinary, WriteErrorsAreSaidOnceAndEndTheRunWithStatusOne) {
    std::string many;
    // Times run from 1.000 to 2.999 in steps of a millisecond. At 22 characters a line this makes
    // 44,000 bytes, several times the file size limit of the recording case.
    for (int i = 0; i < 2000; ++i) many += std::to_string(1 + i * 0.001) + " move 100 100\n";
    // /dev/full fails writes as a full disk does. Two state lines are needed to tell one message
    // for the run from one for each failed line. The screenshot fails in all three cases, so each
    // case counts only its own message.
    std::ofstream(dir / "play.txt") << "0.5 state\n0.6 state\n0.7 screenshot /dev/full\n" << many << "9 tap 240 128\n";
    struct Case {
        const char* name;
        std::string prefix, args, said;
    };
    const Case cases[] = {
        {"state lines", "", "--script play.txt >/dev/full", "state: cannot write"},
        {"screenshot", "", "--script play.txt >/dev/null", "screenshot: cannot write '/dev/full'"},
        // A file size limit of 4 or 8 kB (ulimit counts blocks of 512 or 1024 bytes, by shell) fills the
        // recording's disk part way through its 2000 lines; the diagnostics stay well below it.
        {"recording", "ulimit -f 8; trap '' XFSZ; ", "--script play.txt --record rec.txt >/dev/null",
         "--record 'rec.txt': cannot be written"},
    };
    for (const Case& c : cases) {
        // Built by hand rather than with run(), because each case redirects standard output
        // itself. The parentheses confine the limit and the trap to this command, and exec makes
        // the subshell's status the game's own. An ignored signal stays ignored across exec:
        // without the trap, passing the limit would kill the game instead of making its write
        // fail.
        const std::string cmd = "cd " + quoted(dir.string()) + " && (" + c.prefix +
                                "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy exec " + quoted(KESTRIN_BINARY) +
                                " --headless --seed 7 " + c.args + " 2>err.txt </dev/null)";
        const int raw = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(raw)) << c.name;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << c.name;
        const std::string err = readFile(dir / "err.txt");
        EXPECT_EQ(countOf(err, c.said), 1) << c.name << "\n" << err;
    }
    const std::string recorded = readFile(dir / "rec.txt");
    // The smaller reading of the limit, 8 blocks of 512 bytes, is 4096, so this holds whichever
    // block size the shell uses.
    EXPECT_GE(recorded.size(), 4096u) << "the recording was written until the disk was full";
}

// SDL's dummy video driver, asked for without --headless, shows nothing: the game says there is no display to open
// a window on, names --headless and ends with status 1 at once, rather than playing on unseen for ever. (The
// bound is only for a game that would.)
TEST_F(GameBinary, TheDummyVideoDriverIsNoDisplayAndNamesHeadless) {
    const std::string cmd = "cd " + quoted(dir.string()) + " && env -u KESTRIN_ALLOW_DUMMY_VIDEO SDL_VIDEODRIVER=dummy " +
                            "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + quoted((dir / "config").string()) +
                            " timeout -s KILL 20 " + quoted(KESTRIN_BINARY) + " >stdout.txt 2>stderr.txt </dev/null";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1) << "137 is a game still running after 20 s";
    const std::string err = readFile(dir / "stderr.txt");
    EXPECT_NE(err.find("there is no display to open a window on (SDL_VIDEODRIVER=dummy shows nothing)"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Use --headless"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir / "config")) << "no window was opened, so no window.ini was kept";
}

TEST_F(GameBinary, HelpListsEveryOptionAndVersionPrintsTheVersion) {
    Outcome help = run("--help");
    EXPECT_EQ(help.status, 0);
    // Each name is searched for anywhere in the text, so the wording and order of the help can
    // change freely, but an option dropped from it fails here by name.
    for (const char* option : {"--headless", "--script", "--record", "--quit-after", "--seed", "--scale",
                               "--fullscreen", "--mute", "--data", "--help", "--version"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(KESTRIN_VERSION), std::string::npos) << version.out;
}

}  // namespace
