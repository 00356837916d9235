// A handheld as it comes: a 1280 x 800 screen with no window manager (a console's own session), or under
// gamescope's console mode. The game fills the screen, plays from a controller alone from its start to the
// quit board, and keeps no full screen of this kind in window.ini as the player's own choice.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "tests/support/DriverFixture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XDisplay.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string press(double t, const std::string& what) {
    std::ostringstream s;
    s << t << " " << what << " down\n" << t + 0.05 << " " << what << " up\n";
    return s.str();
}

// The pad's whole visit: Practice, a shot with the stick, the overlay's home button, the quit board.
const std::string kPadVisit = "0.5 pad 0 add\n" + press(1.0, "pad 0 button dpdown") +
                              press(1.1, "pad 0 button dpdown") + press(1.2, "pad 0 button dpdown") +
                              press(1.4, "pad 0 button a") + "2.0 state\n" +
                              "2.5 pad 0 axis leftx -20000\n2.5 pad 0 axis lefty 12000\n" +
                              press(2.8, "pad 0 button a") + "2.95 pad 0 axis leftx 0\n2.96 pad 0 axis lefty 0\n" +
                              "3.0 state\n" + press(9.0, "pad 0 button start") + press(9.5, "pad 0 button dpdown") +
                              press(9.7, "pad 0 button dpdown") + press(9.9, "pad 0 button dpdown") +
                              "10.1 state\n" + press(10.2, "pad 0 button a") + press(11.0, "pad 0 button b") +
                              "11.2 state\n" + press(11.4, "pad 0 button a") + "13 state\n";

struct Seen {
    std::string states[5];
    WindowedGame::Geometry window;
    int status = -1;
    std::string settings;
};

Seen visit(XDisplay& display, const std::filesystem::path& dir) {
    WindowedGame game(display.display(), dir);
    Seen seen;
    if (!game.start(kPadVisit, "--seed 5 --quit-after 30", 60)) return seen;
    seen.states[0] = game.nextState();
    seen.window = game.geometry(game.window(true));
    for (int i = 1; i < 5; ++i) seen.states[i] = game.nextState();
    seen.status = game.finish();
    seen.settings = game.windowSettings();
    return seen;
}

void expectTheVisit(const Seen& seen) {
    EXPECT_TRUE(has(seen.states[0], "\"mode\":\"practice\"")) << seen.states[0];
    EXPECT_TRUE(has(seen.states[1], "\"flyCount\":1")) << "the stick's shot: " << seen.states[1];
    EXPECT_TRUE(has(seen.states[2], "\"focus\":\"home\"")) << seen.states[2];
    EXPECT_TRUE(has(seen.states[3], "\"screen\":\"home\"") && has(seen.states[3], "\"focus\":\"quit\""))
        << seen.states[3];
    EXPECT_EQ(seen.states[4], "") << "the quit board quit before the last state line";
    EXPECT_EQ(seen.status, 0);
    // The screen was full because it is a handheld's, not because the player asked: the file keeps a window.
    EXPECT_TRUE(has(seen.settings, "fullscreen = false")) << seen.settings;
}

TEST(Handheld, WithoutAWindowManagerTheGameFillsTheScreenAndPlaysFromThePadToTheQuit) {
    XDisplay display("1280x800x24", false);
    if (!display.started()) GTEST_SKIP() << "no real-window test: " << display.error();
    ScratchFolder dir("kestrin-handheld");
    const Seen seen = visit(display, dir.path());
    EXPECT_EQ(seen.window, (WindowedGame::Geometry{0, 0, 1280, 800, true}));
    expectTheVisit(seen);
}

TEST(Handheld, UnderGamescopeTheGameStartsInFullScreenWhateverItsWindowManager) {
    XDisplay display("1280x800x24", false);
    if (!display.started()) GTEST_SKIP() << "no real-window test: " << display.error();
    ASSERT_TRUE(display.startWindowManager(true, true));
    ScopedEnv gamescope("XDG_CURRENT_DESKTOP", "gamescope");
    ScratchFolder dir("kestrin-gamescope");
    const Seen seen = visit(display, dir.path());
    EXPECT_EQ(seen.window.w, 1280);
    EXPECT_EQ(seen.window.h, 800);
    expectTheVisit(seen);
}

}  // namespace
