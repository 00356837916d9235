// The real game against signals and stalls from outside: standard output a pipe nobody reads any more (SIGPIPE
// would end it without a word), and a stop of the whole process (SIGSTOP, then SIGCONT) in the middle of a
// window's match, whose recording must replay to the same states headless.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;
using shelltext::quoted;
using shelltext::readFile;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

using Scratch = ScratchFolder;

// The game run by the shell `command` with its standard output a pipe whose reading end is already closed, as
// when the program reading the state lines has gone. Its exit status, or 128 + the signal that ended it.
int runIntoAClosedPipe(const std::string& command) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    ::close(fds[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[1]);
        // The test program may ignore SIGPIPE itself; the game must start as a shell would start it.
        ::signal(SIGPIPE, SIG_DFL);
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    int raw = 0;
    ::waitpid(child, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

TEST(ClosedPipe, AHeadlessRunWhoseStateLinesCannotBeWrittenSaysSoOnceAndEndsWithStatus1) {
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path script = scratch.path() / "states.txt";
    std::ofstream(script) << "0.5 state\n1 tap 240 227\n1.5 state\n2 state\n";
    const fs::path err = scratch.path() / "stderr.txt";
    const int status = runIntoAClosedPipe("exec " + quoted(KESTRIN_BINARY) + " --headless --script " +
                                          quoted(script.string()) + " 2>" + quoted(err.string()));
    EXPECT_EQ(status, 1) << "141 is SIGPIPE";
    EXPECT_EQ(count(readFile(err), "state: cannot write to standard output"), 1) << readFile(err);
}

// In a window the run goes on to its end: the window's place is kept and the recording ends with its quit.
TEST(ClosedPipe, AWindowWhoseStateLinesCannotBeWrittenPlaysOnAndKeepsWhatItKeeps) {
    XDisplay display("1280x800x24", false);
    if (!display.started()) GTEST_SKIP() << display.error();
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path dir = scratch.path();
    fs::create_directories(dir / "config");
    std::ofstream(dir / "states.txt") << "0.5 state\n1 tap 240 227\n1.5 state\n";
    const int status = runIntoAClosedPipe(
        "cd " + quoted(dir.string()) + " && DISPLAY=" + display.display() +
        " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + quoted((dir / "config").string()) +
        " exec timeout -k 5 60 " + quoted(KESTRIN_BINARY) +
        " --mute --script states.txt --record recording.txt --quit-after 2.5 2>stderr.txt");
    EXPECT_EQ(status, 1) << "141 is SIGPIPE";
    EXPECT_EQ(count(readFile(dir / "stderr.txt"), "state: cannot write to standard output"), 1)
        << readFile(dir / "stderr.txt");
    EXPECT_TRUE(has(readFile(dir / "config" / "kestrin" / "window.ini"), "width = ")) << "the window's place";
    const std::string recording = readFile(dir / "recording.txt");
    EXPECT_TRUE(has(recording, "tap 240 227")) << recording;
    EXPECT_EQ(recording.substr(recording.find_last_of(' ', recording.size() - 2) + 1), "quit\n") << recording;
}

// The times of a script's lines, one a line, each as written.
std::vector<std::pair<double, std::string>> timedLines(const std::string& text) {
    std::vector<std::pair<double, std::string>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#' || line.rfind("seed", 0) == 0) continue;
        lines.emplace_back(std::stod(line), line);
    }
    return lines;
}

// A practice shot in a window, with a state line every half second; the process is stopped for two seconds while
// the arrow flies. The recording, played headless with the same state lines, must give the same
// states: the stall is time the game did not see, in the window as in its recording.
TEST(Stall, AWindowStoppedAndContinuedReplaysToTheSameStates) {
    XDisplay display("1280x800x24", false);
    if (!display.started()) GTEST_SKIP() << display.error();
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    WindowedGame game(display.display(), scratch.path());
    std::string states;
    for (int i = 1; i <= 8; ++i) states += std::to_string(0.5 * i) + " state\n";
    const std::string touches = "0.6 tap 240 227\n1.1 down 300 200\n1.15 move 260 215\n1.2 move 200 250\n1.3 up 200 250\n";
    std::vector<std::pair<double, std::string>> script = timedLines(states + touches);
    std::stable_sort(script.begin(), script.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string scriptText;
    for (const auto& [t, line] : script) scriptText += line + "\n";
    ASSERT_TRUE(game.start(scriptText, "--mute --seed 5 --record recording.txt --quit-after 4.2", 60));

    std::vector<std::string> windowStates;
    for (int i = 0; i < 8; ++i) {
        std::string s = game.nextState();
        ASSERT_FALSE(s.empty()) << i << game.stderrText();
        windowStates.push_back(s);
        // The state at 1.5 s: the arrow is in the air. The whole game stops for two seconds.
        if (i == 2) {
            const std::string pid = game.x("pgrep -n -f " + quoted(std::string("^") + KESTRIN_BINARY));
            ASSERT_FALSE(pid.empty());
            ::kill(std::stoi(pid), SIGSTOP);
            ::sleep(2);
            ::kill(std::stoi(pid), SIGCONT);
        }
    }
    ASSERT_EQ(game.finish(), 0) << game.stderrText();

    // The recording with the same state lines, headless.
    std::vector<std::pair<double, std::string>> replay = timedLines(states);
    std::string seedLine;
    for (const auto& [t, line] : timedLines(readFile(scratch.path() / "recording.txt")))
        if (!has(line, "quit")) replay.emplace_back(t, line);
    std::stable_sort(replay.begin(), replay.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string replayText = "seed 5\n";
    for (const auto& [t, line] : replay) replayText += line + "\n";
    std::ofstream(scratch.path() / "replay.txt") << replayText;
    std::string out;
    if (std::FILE* p = ::popen((quoted(KESTRIN_BINARY) + " --headless --script " +
                                quoted((scratch.path() / "replay.txt").string()) + " 2>/dev/null").c_str(), "r")) {
        char buf[8192];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    std::vector<std::string> headlessStates;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("state ", 0) == 0) headlessStates.push_back(line.substr(6) + "\n");
    ASSERT_EQ(headlessStates.size(), windowStates.size()) << replayText;
    for (size_t i = 0; i < windowStates.size(); ++i) EXPECT_EQ(windowStates[i], headlessStates[i]) << "state " << i;
}

}  // namespace
