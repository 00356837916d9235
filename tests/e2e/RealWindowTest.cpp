// The real game in a real window: the binary on X11 in a virtual display of the test's own, driven with xdotool's
// mouse and keys as a person would, while a script of state lines alone reports what the game did. Screenshots
// of the whole display are checked for the game's pixels. With KESTRIN_WINDOW_TEST_SHOTS=DIR the screenshots
// are kept in DIR for a person to look at.
//
// The game runs on real time here: each step acts right after the state line before it has been printed, and the
// lines are two seconds or more apart, far more than a step takes.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ShellText.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;

namespace {

using shelltext::quoted;
using shelltext::readFile;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The number of arrows in a state line.
int arrows(const std::string& state) {
    const size_t from = state.find("\"arrows\":[");
    if (from == std::string::npos) return -1;
    const size_t to = state.find(']', from);
    int n = 0;
    for (size_t at = state.find("\"flying\"", from); at != std::string::npos && at < to; at = state.find("\"flying\"", at + 1))
        ++n;
    return n;
}

using Geometry = WindowedGame::Geometry;

class RealWindow : public ::testing::Test {
protected:
    void SetUp() override {
        display_ = std::make_unique<XDisplay>();
        if (!display_->started()) GTEST_SKIP() << "no real-window test: " << display_->error();
        std::string pattern = (fs::temp_directory_path() / "kestrin-window-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        game_ = std::make_unique<WindowedGame>(display_->display(), dir_);
    }
    void TearDown() override {
        game_.reset();
        if (const char* keep = std::getenv("KESTRIN_WINDOW_TEST_SHOTS"); keep && !dir_.empty()) {
            std::error_code ec;
            fs::create_directories(keep, ec);
            for (const auto& entry : fs::directory_iterator(dir_, ec))
                if (entry.path().extension() == ".png") fs::copy_file(entry.path(), fs::path(keep) / entry.path().filename(), fs::copy_options::overwrite_existing, ec);
        }
        if (!dir_.empty()) fs::remove_all(dir_);
        display_.reset();
    }

    std::string x(const std::string& command) { return game_->x(command); }
    void start(const std::string& script, const std::string& args) { ASSERT_TRUE(game_->start(script, args)); }
    std::string nextState() { return game_->nextState(); }
    int finish() { return game_->finish(); }
    Geometry geometry(const std::string& window) { return game_->geometry(window); }

    // A screenshot of the whole display, as a person would see it.
    SDL_Surface* screenshot(const std::string& name) {
        const fs::path file = dir_ / (name + ".png");
        x("import -window root " + quoted(file.string()));
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (!loaded) return nullptr;
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        return rgba;
    }
    static uint32_t pixel(SDL_Surface* s, int px, int py) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(py) * s->pitch;
        const uint8_t* p = row + static_cast<size_t>(px) * 4;
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }

    std::unique_ptr<XDisplay> display_;
    fs::path dir_;
    std::unique_ptr<WindowedGame> game_;
};

TEST_F(RealWindow, APersonPlaysWithTheMouseAndTheKeysInAWindowAndFullScreen) {
    start("2 state\n4 state\n7 state\n9 state\n11 state\n14 state\n16 state\n18 state\n20 state\n",
          "--scale 2 --seed 11 --record recording.txt --quit-after 40");

    std::string s = nextState();
    ASSERT_TRUE(has(s, "\"screen\":\"home\"")) << s;
    std::string window = x("xdotool search --sync --name '^Kestrin$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    x("xdotool windowactivate --sync " + window);
    const Geometry g = geometry(window);
    ASSERT_EQ(g.w, 960);
    ASSERT_EQ(g.h, 640);
    // Screen points to the display's pixels: the 2x window holds the screen exactly.
    auto at = [&g](double px, double py, double scale = 2, double ox = 0, double oy = 0) {
        return std::to_string(static_cast<int>(g.x + ox + px * scale)) + " " + std::to_string(static_cast<int>(g.y + oy + py * scale));
    };
    x("xdotool mousemove " + at(240, 227) + " click 1");  // Practice

    s = nextState();
    ASSERT_TRUE(has(s, "\"screen\":\"match\"") && has(s, "\"mode\":\"practice\"")) << s;
    // A drag away from the target, and its release.
    x("xdotool mousemove " + at(300, 200) + " mousedown 1 mousemove " + at(260, 215) + " mousemove " + at(200, 250) +
      " mouseup 1");

    s = nextState();
    ASSERT_EQ(arrows(s), 1) << s;
    x("xdotool key Escape");

    s = nextState();
    EXPECT_TRUE(has(s, "\"options\":true")) << "Esc opens the overlay: " << s;
    x("xdotool key Escape");

    s = nextState();
    EXPECT_TRUE(has(s, "\"options\":false")) << "Esc closes it again: " << s;
    // The keys draw the bow: more power, a little higher, then the screen shows the aim marks.
    x("xdotool key Up Up Up Left Left");
    SDL_Surface* aiming = screenshot("aiming");
    ASSERT_NE(aiming, nullptr);
    x("xdotool key space");

    s = nextState();
    EXPECT_EQ(arrows(s), 2) << "Space looses the keys' arrow: " << s;
    x("xdotool key F11");

    s = nextState();
    const Geometry full = geometry(window);
    EXPECT_EQ(full.w, 1280);
    EXPECT_EQ(full.h, 800);
    SDL_Surface* fullScreen = screenshot("fullscreen");
    ASSERT_NE(fullScreen, nullptr);
    // 1280 × 800 holds the screen at 2.5 pixels a point, 1200 × 800, with bars of 40 pixels on either side.
    EXPECT_EQ(pixel(fullScreen, 10, 400), 0u);
    EXPECT_EQ(pixel(fullScreen, 1270, 400), 0u);
    EXPECT_NE(pixel(fullScreen, 60, 400), 0u);
    EXPECT_NE(pixel(fullScreen, 1220, 400), 0u);
    // The mouse follows the letterbox: a click on the options button where it now is opens the overlay.
    x("xdotool mousemove " + std::to_string(40 + static_cast<int>(455 * 2.5)) + " " + std::to_string(static_cast<int>(20 * 2.5)) + " click 1");

    s = nextState();
    EXPECT_TRUE(has(s, "\"options\":true")) << "the click in full screen hit the options button: " << s;
    x("xdotool key F11");

    s = nextState();
    const Geometry back = geometry(window);
    EXPECT_EQ(back.w, 960);
    EXPECT_EQ(back.h, 640);
    x("xdotool key ctrl+q");

    EXPECT_EQ(nextState(), "") << "Ctrl+Q quit before the last state line";
    EXPECT_EQ(finish(), 0) << readFile(dir_ / "stderr.txt");

    // The home screen and the match seen in the window: the sky's blue in the top half, the grass's green below.
    auto bluish = [](uint32_t c) { return (c & 0xff) > ((c >> 16) & 0xff); };
    auto greenish = [](uint32_t c) { return ((c >> 8) & 0xff) > ((c >> 16) & 0xff) && ((c >> 8) & 0xff) > (c & 0xff); };
    EXPECT_TRUE(bluish(pixel(aiming, g.x + 100, g.y + 40))) << std::hex << pixel(aiming, g.x + 100, g.y + 40);
    EXPECT_TRUE(greenish(pixel(aiming, g.x + 100, g.y + 600))) << std::hex << pixel(aiming, g.x + 100, g.y + 600);
    // Outside the window the display is the window manager's, not the game's.
    EXPECT_FALSE(bluish(pixel(aiming, 5, 795)) && greenish(pixel(aiming, 5, 795)));
    SDL_FreeSurface(aiming);
    SDL_FreeSurface(fullScreen);

    // The recording holds the mouse's drag and the keys as they were pressed, and ends with the quit.
    const std::string recording = readFile(dir_ / "recording.txt");
    EXPECT_TRUE(has(recording, " down ") && has(recording, " move ") && has(recording, " up ")) << recording;
    EXPECT_TRUE(has(recording, " key Up down") && has(recording, " key Space down")) << recording;
    EXPECT_TRUE(recording.size() > 6 && recording.substr(recording.size() - 5) == "quit\n") << recording;
    // The window is kept as a window, whatever full screen did in between.
    const std::string ini = readFile(dir_ / "config" / "kestrin" / "window.ini");
    EXPECT_TRUE(has(ini, "width = 960") && has(ini, "height = 640") && has(ini, "fullscreen = false")) << ini;
}

}  // namespace

namespace {

// The keyboard alone, in a real window under a window manager: the first arrow shows the focus, Enter picks
// Practice, Esc opens the overlay and Shift+Tab reaches its home button, and back home Esc puts the focus on
// the quit board, where Enter ends the game as Ctrl+Q does.
TEST_F(RealWindow, TheKeyboardAloneGoesThroughTheMenusAndQuitsFromTheQuitBoard) {
    start("2 state\n4 state\n6 state\n8 state\n10 state\n12 state\n14 state\n16 state\n",
          "--scale 2 --seed 3 --quit-after 30");
    std::string s = nextState();
    ASSERT_TRUE(has(s, "\"screen\":\"home\"") && has(s, "\"focus\":null")) << s;
    std::string window = x("xdotool search --sync --name '^Kestrin$'");
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty());
    x("xdotool windowactivate --sync " + window);
    x("xdotool key Down Down Down");

    s = nextState();
    EXPECT_TRUE(has(s, "\"focus\":\"practice\"")) << s;
    // The ring is drawn round the board, in its blue: just left of the Practice board's wood.
    const Geometry g = geometry(window);
    SDL_Surface* focus = screenshot("focus");
    ASSERT_NE(focus, nullptr);
    const uint32_t ring = pixel(focus, g.x + 2 * 153, g.y + 2 * 227);
    SDL_FreeSurface(focus);
    EXPECT_GT(ring & 0xff, ((ring >> 16) & 0xff) + 60) << std::hex << ring;
    x("xdotool key Return");

    s = nextState();
    ASSERT_TRUE(has(s, "\"mode\":\"practice\"")) << s;
    x("xdotool key Escape");

    s = nextState();
    EXPECT_TRUE(has(s, "\"options\":true") && has(s, "\"focus\":\"volume\"")) << s;
    x("xdotool key shift+Tab shift+Tab shift+Tab");

    s = nextState();
    EXPECT_TRUE(has(s, "\"focus\":\"home\"")) << s;
    x("xdotool key Return");

    s = nextState();
    EXPECT_TRUE(has(s, "\"screen\":\"home\"") && has(s, "\"focus\":\"practice\"")) << s;
    x("xdotool key Escape");

    s = nextState();
    EXPECT_TRUE(has(s, "\"screen\":\"home\"") && has(s, "\"focus\":\"quit\"")) << s;
    x("xdotool key Return");

    EXPECT_EQ(nextState(), "") << "the quit board quit before the next state line";
    EXPECT_EQ(finish(), 0) << game_->stderrText();
    EXPECT_TRUE(has(game_->windowSettings(), "width = 960")) << "the window's place is kept as at Ctrl+Q";
}

}  // namespace
