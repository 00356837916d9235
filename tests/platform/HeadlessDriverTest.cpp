// The headless driver: scripts played on virtual time, the quit time, screenshots and state lines.

#include <SDL.h>
#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "platform/Script.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST_F(Driver, HeadlessPlaysTheScriptOnVirtualTimeAndStopsAtAQuitLine) {
    Options o = headless(
        "0.25 down 10 20\n"
        "0.5 move 30 40\n"
        "0.75 up 30 40\n"
        "1 tap 100 100\n"
        "1.5 state\n"
        "1.5 screenshot " +
        path("shot.png") +
        "\n"
        "2 quit\n"
        "3 tap 5 5\n");
    o.scale = 2;
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(launches_, 1);
    ASSERT_EQ(touches_->entries.size(), 5u);
    const std::pair<const char*, double> expected[] = {{"down", 0.25}, {"move", 0.5}, {"up", 0.75}, {"down", 1}, {"up", 1}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(touches_->entries[i].kind, expected[i].first) << i;
        EXPECT_DOUBLE_EQ(touches_->entries[i].time, expected[i].second) << i;
    }
    EXPECT_EQ(touches_->entries[1].at, (Point{30, 40}));
    EXPECT_EQ(touches_->entries[4].at, (Point{100, 100}));
    EXPECT_EQ(ticks_, 4) << "the half-second timer ran on virtual time up to the quit line at 2 s";
    EXPECT_EQ(stdout_, "state {\"time\":1.500000}\n");

    SDL_Surface* shot = IMG_Load(path("shot.png").c_str());
    ASSERT_NE(shot, nullptr) << "screenshot written";
    EXPECT_EQ(shot->w, 960);
    EXPECT_EQ(shot->h, 640);
    SDL_FreeSurface(shot);
}

TEST_F(Driver, QuitAfterCutsTheScriptShortOrRunsOnPastIt) {
    struct Case {
        const char* script;
        double quitAfter;
        size_t touches;
        int ticks;
    };
    const Case cases[] = {
        {"1 tap 5 5\n3 tap 5 5\n", 2, 2, 4},
        {"1 tap 5 5\n", 3.2, 2, 6},
        {"", 1, 0, 2},
    };
    for (const Case& c : cases) {
        Options o = headless(c.script);
        o.quitAfter = c.quitAfter;
        ASSERT_EQ(run(o), 0) << stderr_;
        EXPECT_EQ(touches_->entries.size(), c.touches) << c.script;
        EXPECT_EQ(ticks_, c.ticks) << c.script << " quit after " << c.quitAfter;
    }
    // Without a script or a quit time, a headless run ends at once.
    Options bare;
    bare.headless = true;
    bare.dataDir = dir_.string();
    ASSERT_EQ(run(bare), 0);
    EXPECT_EQ(ticks_, 0);
}

// A screenshot that cannot be written, to a missing folder or a full disk, is logged once and the game goes
// on; the run's status then says that something was lost.
TEST_F(Driver, AScreenshotThatCannotBeWrittenIsLoggedAndTheGameGoesOn) {
    for (const std::string& bad : {path("missing/folder/shot.png"), std::string("/dev/full")}) {
        log_.clear();
        EXPECT_EQ(run(headless("1 screenshot " + bad + "\n2 state\n")), 1) << bad;
        ASSERT_EQ(log_.size(), 2u);
        EXPECT_EQ(log_[0], "sound is muted");
        EXPECT_THAT(log_[1], HasSubstr(bad));
        EXPECT_EQ(stdout_, "state {\"time\":2.000000}\n");
    }
    ASSERT_EQ(run(headless("1 screenshot " + path("good.png") + "\n")), 0) << "the next run starts clean";
}

// SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGQUIT end a headless run at once, however far off its last
// line is, and the recording holds every touch played before.
TEST_F(Driver, AStopSignalEndsAHeadlessRunPromptly) {
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    const std::pair<int, int> cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
    for (auto [signal, status] : cases) {
        auto launch = hooks_.launch;
        std::shared_ptr<Timer> sender;
        hooks_.launch = [&, launch, signal = signal] {
            auto window = launch();
            sender = Timer::scheduled(1.25, window, [signal](Timer&) { std::raise(signal); });
            return window;
        };
        Options o = headless("0.5 tap 10 20\n1.5 tap 30 40\n86400 quit\n");
        o.record = path("recorded.txt");
        EXPECT_EQ(run(o), status) << signal;
        hooks_.launch = launch;
        EXPECT_EQ(ticks_, 2) << "stopped at 1.25 s, not a day later";
        ASSERT_EQ(touches_->entries.size(), 2u);
        std::ifstream in(path("recorded.txt"));
        std::stringstream text;
        text << in.rdbuf();
        std::string error;
        auto recorded = parseScript(text.str(), error);
        ASSERT_TRUE(recorded) << error;
        ASSERT_EQ(recorded->events.size(), 1u);
        EXPECT_EQ(recorded->events[0].point, (Point{10, 20}));
    }
    // The signals are the program's own again once the run is over.
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The signals the game has no use for change nothing: SIGUSR1 and SIGUSR2 are ignored, and SIGPIPE too (a reader
// of the state lines that went away makes their write fail, which is said once). The run goes on to its end.
TEST_F(Driver, SignalsTheGameHasNoUseForAreIgnored) {
    struct sigaction before {};
    sigaction(SIGPIPE, nullptr, &before);
    for (const int signal : {SIGUSR1, SIGUSR2, SIGPIPE}) {
        auto launch = hooks_.launch;
        std::shared_ptr<Timer> sender;
        hooks_.launch = [&, launch, signal] {
            auto window = launch();
            sender = Timer::scheduled(1.25, window, [signal](Timer&) { std::raise(signal); });
            return window;
        };
        EXPECT_EQ(run(headless("0.5 tap 10 20\n3 state\n")), 0) << signal;
        hooks_.launch = launch;
        EXPECT_EQ(ticks_, 6) << "every tick to the end, after signal " << signal;
        EXPECT_EQ(stdout_, "state {\"time\":3.000000}\n") << signal;
    }
    struct sigaction after {};
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace

namespace {

// A script's key lines draw the bow through the same controls as the window's keys, and while they hold the drag
// the script's touches are left alone, as the window leaves the mouse alone then; Ctrl+Q ends the run.
TEST_F(Driver, AScriptsKeysHoldTheTouchAndItsTouchesWaitTheirTurn) {
    hooks_.keys.aimStart = []() -> std::optional<platform::KeyAimStart> {
        return platform::KeyAimStart{{300, 120}, 0, 100};
    };
    const int status = run(headless(
        "0.1 key Up down\n"
        "0.2 down 10 10\n0.25 move 20 20\n0.3 up 20 20\n"
        "0.4 key Up up\n0.5 key Space down\n"
        "0.6 tap 30 30\n"
        "0.7 key Left Ctrl down\n0.8 key Q down\n"
        "0.9 tap 40 40\n"));
    ASSERT_EQ(status, 0) << stderr_;
    std::vector<std::string> seen;
    for (const TouchLog::Entry& e : touches_->entries) seen.push_back(e.kind + " " + std::to_string(int(e.at.x)));
    const std::vector<std::string> expected = {"down 300", "move 190", "up 190", "down 30", "up 30"};
    EXPECT_EQ(seen, expected) << "the finger's drag came while the keys held theirs; the quit ended the rest";
}

}  // namespace
