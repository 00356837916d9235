// The real game in a real window, with whatever the window manager does around it: restarted again and again
// under openbox with title bars, without them and with no window manager at all (the window must open where it
// was left, every time); started at the same moment as its window manager, as a desktop's autostart does (it
// must answer the first click); and under a window manager of the test's own that loses the game's requests to
// show its window (the game must go on, ask again, and never take its unshown window for a minimised one).
//
// The game runs on real time here; every run is bounded by `timeout`, and every wait by a count of tries.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "tests/support/StubWindowManager.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

using Scratch = ScratchFolder;

// The window's place once the display shows it and the window manager has had a moment to settle it: the
// same reading twice in a row, a tenth of a second apart.
WindowedGame::Geometry settledPlace(const WindowedGame& game, const std::string& window) {
    WindowedGame::Geometry last = game.geometry(window);
    for (int i = 0; i < 50; ++i) {
        ::usleep(100000);
        const WindowedGame::Geometry now = game.geometry(window);
        if (now.viewable && now == last) return now;
        last = now;
    }
    return last;
}

// Where a screen point is on the display, for a window that shows the 480 x 320 screen whole.
std::string displayPoint(const WindowedGame::Geometry& g, double px, double py) {
    return std::to_string(g.x + static_cast<int>(px * g.w / 480)) + " " +
           std::to_string(g.y + static_cast<int>(py * g.h / 320));
}

struct Manager {
    const char* name;
    bool running;
    bool decorated;
};

class WindowPlace : public ::testing::TestWithParam<Manager> {};

// Each run is quit with Ctrl+Q as a player does, and the next opens where the last one was: its own area at the
// same place on the display each time, and the same place kept in window.ini.
TEST_P(WindowPlace, TheWindowOpensWhereItWasLeftRunAfterRun) {
    XDisplay display("1600x1000x24", false);
    if (!display.started()) GTEST_SKIP() << display.error();
    if (GetParam().running) {
        ASSERT_TRUE(display.startWindowManager(GetParam().decorated, true));
    }
    Scratch scratch;
    ASSERT_FALSE(scratch.path().empty());
    WindowedGame game(display.display(), scratch.path());
    std::vector<WindowedGame::Geometry> places;
    std::vector<std::string> kept;
    for (int run = 0; run < 12; ++run) {
        ASSERT_TRUE(game.start("0.3 state\n", "--mute --quit-after 60", 60));
        ASSERT_FALSE(game.nextState().empty()) << run << game.stderrText();
        const std::string window = game.window();
        ASSERT_FALSE(window.empty());
        places.push_back(settledPlace(game, window));
        // The player's keys go to the window that has the focus.
        game.x(std::string(GetParam().running ? "xdotool windowactivate --sync " : "xdotool windowfocus --sync ") + window);
        game.x("xdotool key ctrl+q");
        ASSERT_EQ(game.finish(), 0) << run << game.stderrText();
        const std::string ini = game.windowSettings();
        kept.push_back(ini.substr(ini.find("x = ")));
    }
    for (size_t run = 1; run < places.size(); ++run) {
        EXPECT_EQ(places[run].x, places[0].x) << "run " << run + 1;
        EXPECT_EQ(places[run].y, places[0].y) << "run " << run + 1;
        EXPECT_EQ(kept[run], kept[0]) << "run " << run + 1;
    }
    EXPECT_TRUE(places[0].viewable);
    EXPECT_EQ(places[0].w, 960);
}

INSTANTIATE_TEST_SUITE_P(Managers, WindowPlace,
                         ::testing::Values(Manager{"Openbox", true, true}, Manager{"OpenboxUndecorated", true, false},
                                           Manager{"NoWindowManager", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop's autostart starts the window manager and the game at the same moment. The manager takes charge of
// the game's window late (or is asked to show it while it is still starting, and loses the request) and leaves
// it without the focus; yet the player's keys must reach it (M turns the sound off), the first click on Practice
// must start practice, and the game must quit when it is told to. The runs put the two starts a few
// milliseconds apart, either way round.
TEST(WindowManagerAtStart, AGameStartedTogetherWithItsWindowManagerAnswersTheKeysAndTheFirstClick) {
    const int gameFirstByMs[] = {0, 30, -30, 80};
    for (const int lead : gameFirstByMs) {
        XDisplay display("1600x1000x24", false);
        if (!display.started()) GTEST_SKIP() << display.error();
        Scratch scratch;
        ASSERT_FALSE(scratch.path().empty());
        WindowedGame game(display.display(), scratch.path());
        if (lead < 0) {
            ASSERT_TRUE(display.startWindowManager(true, false));
            ::usleep(static_cast<useconds_t>(-lead) * 1000);
        }
        // Each step acts right after the state line before it, and the lines are far enough apart for it.
        ASSERT_TRUE(game.start("2.5 state\n4 state\n5.5 state\n", "--mute --quit-after 6", 30));
        if (lead >= 0) {
            ::usleep(static_cast<useconds_t>(lead) * 1000);
            ASSERT_TRUE(display.startWindowManager(true, false));
        }
        ASSERT_TRUE(has(game.nextState(), "\"soundOn\":true")) << lead << game.stderrText();
        game.x("xdotool key m");
        EXPECT_TRUE(has(game.nextState(), "\"soundOn\":false")) << "the keys reach the game first by " << lead << " ms";
        const std::string window = game.window();
        ASSERT_FALSE(window.empty());
        const WindowedGame::Geometry g = settledPlace(game, window);
        ASSERT_TRUE(g.viewable) << lead;
        game.x("xdotool mousemove " + displayPoint(g, 240, 227) + " click 1");  // Practice
        const std::string s = game.nextState();
        EXPECT_TRUE(has(s, "\"screen\":\"match\"") && has(s, "\"mode\":\"practice\"")) << "the game first by " << lead << " ms: " << s;
        EXPECT_EQ(game.finish(), 0) << lead << game.stderrText();
    }
}

// A window manager that loses the game's first request to show its window (as one that starts at the same moment
// can): the game goes on, asks again, and its window appears. One that never shows it: the game still runs on
// its clock (an unshown window is not a minimised one), answers its script and quits when told to.
TEST(WindowManagerAtStart, AWindowManagerThatLosesTheRequestToShowTheWindowHangsNothing) {
    struct Case {
        int mapAt;
        bool appears;
    };
    for (const Case c : {Case{2, true}, Case{0, false}}) {
        XDisplay display("1600x1000x24", false);
        if (!display.started()) GTEST_SKIP() << display.error();
        StubWindowManager manager(display.display(), c.mapAt);
        ASSERT_TRUE(manager.started());
        Scratch scratch;
        ASSERT_FALSE(scratch.path().empty());
        WindowedGame game(display.display(), scratch.path());
        ASSERT_TRUE(game.start("2.5 state\n", "--mute --quit-after 3", 20));
        const std::string s = game.nextState();
        EXPECT_TRUE(has(s, "\"time\":2.5")) << "map at request " << c.mapAt << ": " << s << game.stderrText();
        const std::string window = game.window(false);
        ASSERT_FALSE(window.empty());
        EXPECT_EQ(game.geometry(window).viewable, c.appears) << c.mapAt;
        EXPECT_GE(manager.mapRequests(), 2) << c.mapAt;
        EXPECT_EQ(game.finish(), 0) << c.mapAt << game.stderrText();
    }
}

}  // namespace
