// The window driver as a desktop game: its keys, its clock while hidden, its minimum size and window.ini, on
// SDL's dummy video driver: keys pushed through SDL's queue become the touches and commands the game sees.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Pads.h"
#include "platform/Script.h"
#include "platform/Timer.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WindowDriver.h"
#include "platform/internal/WindowSettings.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/VirtualPads.h"
#include "tests/support/XDisplay.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A key as SDL sends it: its place, and the letter the layout prints on it (without one given, the letter SDL's own
// US layout has there).
void pushKey(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE, bool repeat = false, SDL_Keycode letter = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = letter != SDLK_UNKNOWN ? letter : SDL_GetKeyFromScancode(scancode);
    e.key.keysym.mod = modifiers;
    e.key.repeat = repeat ? 1 : 0;
    SDL_PushEvent(&e);
}

void pushQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class DesktopWindow : public Driver {
protected:
    void SetUp() override {
        Driver::SetUp();
        // Where the game would put the keys' touches: a drag from (300, 120) starting level to the right at
        // 100 points, Esc on a button at the top right, Enter and Space in the middle.
        hooks_.keys.aimStart = [this]() -> std::optional<KeyAimStart> {
            ++aimAsked_;
            return KeyAimStart{{300, 120}, 0, 100};
        };
        hooks_.keys.backTap = [this] { return back_; };
        hooks_.keys.confirmTap = [this] { return confirm_; };
    }
    // The recording `name` of the run just made, played headless, gives the very touches that run's window got,
    // at the same times.
    void expectTheRecordingReplays(const std::string& name) {
        const std::vector<TouchLog::Entry> live = touches_->entries;
        Options replay;
        replay.headless = true;
        replay.script = path(name);
        replay.dataDir = dir_.string();
        ASSERT_EQ(run(replay), 0) << stderr_;
        ASSERT_EQ(touches_->entries.size(), live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            EXPECT_EQ(touches_->entries[i].kind, live[i].kind) << i;
            EXPECT_EQ(touches_->entries[i].at, live[i].at) << i;
            EXPECT_DOUBLE_EQ(touches_->entries[i].time, live[i].time) << i;
        }
    }
    int aimAsked_ = 0;
    std::optional<Point> back_ = Point(470, 10);
    std::optional<Point> confirm_ = Point(240, 160);
};

TEST_F(DesktopWindow, KeysDriveTheTouchPathAndARecordingOfThemReplaysTheSameTouches) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    auto launch = hooks_.launch;
    hooks_.launch = [launch] {
        auto window = launch();
        pushKey(SDL_SCANCODE_UP);                       // down at the start, drawn 110 to the left
        pushKey(SDL_SCANCODE_W, KMOD_NONE, true);        // repeats while held: 120
        pushKey(SDL_SCANCODE_S, KMOD_LSHIFT);            // finely back: 119
        pushKey(SDL_SCANCODE_SPACE);                     // loosed where it is
        pushKey(SDL_SCANCODE_RETURN);                    // nothing held: a tap in the middle
        pushKey(SDL_SCANCODE_ESCAPE);                    // a tap on the button
        pushKey(SDL_SCANCODE_LEFT);                      // a new drag
        SDL_Event press{};
        press.type = SDL_MOUSEBUTTONDOWN;
        press.button.button = SDL_BUTTON_LEFT, press.button.x = 10, press.button.y = 20;
        SDL_PushEvent(&press);                           // the mouse cannot take the keys' touch
        press.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&press);
        pushKey(SDL_SCANCODE_ESCAPE);                    // lets the string go back, and only that
        pushKey(SDL_SCANCODE_ESCAPE);                    // then taps the button
        pushKey(SDL_SCANCODE_Q, KMOD_LCTRL);
        pushKey(SDL_SCANCODE_SPACE);                     // after the quit: never read
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    o.record = path("keys.txt");
    o.seed = 2;
    ASSERT_EQ(run(o), 0) << stderr_;
    const std::pair<const char*, Point> expected[] = {
        {"down", {300, 120}}, {"move", {190, 120}}, {"move", {180, 120}}, {"move", {181, 120}},
        {"up", {181, 120}},   {"down", {240, 160}}, {"up", {240, 160}},   {"down", {470, 10}},
        {"up", {470, 10}},    {"down", {300, 120}}, {"move", {}},         {"up", {300, 120}},
        {"down", {470, 10}},  {"up", {470, 10}},
    };
    ASSERT_EQ(touches_->entries.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(touches_->entries[i].kind, expected[i].first) << i;
        if (i == 10) continue;
        EXPECT_NEAR(touches_->entries[i].at.x, expected[i].second.x, 1e-3) << i;
        EXPECT_NEAR(touches_->entries[i].at.y, expected[i].second.y, 1e-3) << i;
    }
    // Turned 2 degrees up from level, the string comes down below the start.
    EXPECT_GT(touches_->entries[10].at.y, 120);
    EXPECT_EQ(aimAsked_, 2) << "the start is asked for once a drag";

    // The recording holds the same touches and ends with the quit; played headless it gives them again.
    const std::string recording = readText(path("keys.txt"));
    std::string error;
    auto script = parseScript(recording, error);
    ASSERT_TRUE(script) << error;
    ASSERT_FALSE(script->events.empty());
    EXPECT_EQ(script->events.back().kind, ScriptEvent::Kind::Quit);
    expectTheRecordingReplays("keys.txt");
}

// Esc and Space as a player expects them: Esc with a drawn string only lets it go; Space with none drawn answers
// what waits for a touch, else looses at once, through a whole drag, the aim the keys would start from.
TEST_F(DesktopWindow, EscLetsADrawnStringGoAndSpaceWithNoneDrawnLoosesTheStartingAim) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    struct Touch {
        const char* kind;
        Point at;
    };
    const Point button{470, 10}, middle{240, 160}, start{300, 120}, pulled{190, 120}, drawn{200, 120};
    struct Case {
        const char* what;
        std::vector<SDL_Scancode> keys;
        bool confirm;  // whether something waits for a touch
        std::vector<Touch> touches;
    };
    const Case cases[] = {
        {"Esc during a drag lets it go back to its start",
         {SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE},
         false,
         {{"down", start}, {"move", pulled}, {"up", start}}},
        {"a second Esc taps the button",
         {SDL_SCANCODE_UP, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_ESCAPE},
         false,
         {{"down", start}, {"move", pulled}, {"up", start}, {"down", button}, {"up", button}}},
        {"Esc with no drag taps the button", {SDL_SCANCODE_ESCAPE}, false, {{"down", button}, {"up", button}}},
        {"Space with no drag looses the starting aim",
         {SDL_SCANCODE_SPACE},
         false,
         {{"down", start}, {"move", drawn}, {"up", drawn}}},
        {"so does Enter", {SDL_SCANCODE_RETURN}, false, {{"down", start}, {"move", drawn}, {"up", drawn}}},
        {"Space where a touch is awaited taps it", {SDL_SCANCODE_SPACE}, true, {{"down", middle}, {"up", middle}}},
        {"Space during a drag looses it where it is",
         {SDL_SCANCODE_UP, SDL_SCANCODE_SPACE},
         true,
         {{"down", start}, {"move", pulled}, {"up", pulled}}},
    };
    auto launch = hooks_.launch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        confirm_ = c.confirm ? std::optional<Point>(middle) : std::nullopt;
        hooks_.launch = [launch, &c] {
            auto window = launch();
            for (SDL_Scancode key : c.keys) pushKey(key);
            pushQuit();
            return window;
        };
        Options o;
        o.scale = 1;
        o.dataDir = dir_.string();
        ASSERT_EQ(run(o), 0) << stderr_;
        ASSERT_EQ(touches_->entries.size(), c.touches.size());
        for (size_t i = 0; i < c.touches.size(); ++i) {
            EXPECT_EQ(touches_->entries[i].kind, c.touches[i].kind) << i;
            EXPECT_NEAR(touches_->entries[i].at.x, c.touches[i].at.x, 1e-3) << i;
            EXPECT_NEAR(touches_->entries[i].at.y, c.touches[i].at.y, 1e-3) << i;
        }
    }
}

TEST_F(DesktopWindow, KeysDoNothingWhereTheGameHasNoPlaceForThemAndLeaveTheMousesDragAlone) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    hooks_.keys.aimStart = [] { return std::optional<KeyAimStart>(); };
    hooks_.keys.backTap = [] { return std::optional<Point>(); };
    hooks_.keys.confirmTap = {};
    auto launch = hooks_.launch;
    hooks_.launch = [launch] {
        auto window = launch();
        pushKey(SDL_SCANCODE_LEFT);
        pushKey(SDL_SCANCODE_ESCAPE);
        pushKey(SDL_SCANCODE_SPACE);
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT, e.button.x = 10, e.button.y = 20;
        SDL_PushEvent(&e);
        pushKey(SDL_SCANCODE_SPACE);  // the mouse holds the touch: Space does not end it
        e.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&e);
        pushQuit();
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    ASSERT_EQ(run(o), 0) << stderr_;
    ASSERT_EQ(touches_->entries.size(), 2u);
    EXPECT_EQ(touches_->entries[0].kind, "down");
    EXPECT_EQ(touches_->entries[1].kind, "up");
    EXPECT_EQ(touches_->entries[1].at, (Point{10, 20}));
}

// M turns the game's sound switch once a press, and the letter shortcuts go by the letter printed on the key: on
// a French keyboard M is where a US one has the semicolon, its comma key is where a US M is, and Ctrl+Q is the
// key where a US A is.
TEST_F(DesktopWindow, MTurnsTheGamesSoundSwitchAndTheLetterShortcutsFollowThePrintedLetter) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    int toggles = 0;
    hooks_.toggleSound = [&toggles] { ++toggles; };
    auto launch = hooks_.launch;
    hooks_.launch = [launch] {
        auto window = launch();
        pushKey(SDL_SCANCODE_M);                                        // US: 1
        pushKey(SDL_SCANCODE_M, KMOD_NONE, true);                       // held: once
        pushKey(SDL_SCANCODE_SEMICOLON, KMOD_NONE, false, SDLK_m);      // French M: 2
        pushKey(SDL_SCANCODE_M, KMOD_NONE, false, SDLK_COMMA);          // French comma: nothing
        pushKey(SDL_SCANCODE_Q, KMOD_LCTRL, false, SDLK_a);             // French Ctrl+A: nothing
        pushKey(SDL_SCANCODE_SEMICOLON, KMOD_NONE, false, SDLK_m);      // 3
        pushKey(SDL_SCANCODE_A, KMOD_LCTRL, false, SDLK_q);             // French Ctrl+Q: quits
        pushKey(SDL_SCANCODE_SEMICOLON, KMOD_NONE, false, SDLK_m);      // after the quit: never read
        pushQuit();
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    ASSERT_EQ(run(o), 0) << stderr_;
    EXPECT_EQ(toggles, 3);
}

TEST_F(DesktopWindow, F12SavesTheWindowsPixelsInThePicturesFolder) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const fs::path pictures = dir_ / "Pictures";
    fs::create_directories(pictures);
    ScopedEnv picturesEnv("XDG_PICTURES_DIR", pictures.c_str());
    auto launch = hooks_.launch;
    hooks_.launch = [launch] {
        auto window = launch();
        pushKey(SDL_SCANCODE_F12);
        pushKey(SDL_SCANCODE_F12, KMOD_NONE, true);  // held: one shot
        pushQuit();
        return window;
    };
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    ASSERT_EQ(run(o), 0) << stderr_;
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(pictures)) shots.push_back(entry.path());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].filename().string().rfind("kestrin-", 0), 0u);
    SDL_Surface* loaded = IMG_Load(shots[0].c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 480);
    EXPECT_EQ(shot->h, 320);
    // The fixture's view fills the screen with blue.
    const auto* p = static_cast<const uint8_t*>(shot->pixels) + static_cast<size_t>(160) * shot->pitch + 240 * 4;
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 255);
    SDL_FreeSurface(shot);
    bool said = false;
    for (const std::string& line : log_) said = said || line.find(shots[0].string()) != std::string::npos;
    EXPECT_TRUE(said) << "the log names the file";
}

// The driver on a clock the test holds: each reading is a twentieth of a second later, so that the next tenth's
// timer is always due and the loop never waits for real time, and a thousand seconds pass while the window is
// hidden, as when a game is minimised.
TEST_F(DesktopWindow, AHiddenWindowStopsTheGamesClockAndSoundAndGoesOnWithoutAJump) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(0), 0);
    Options o;
    o.scale = 1;
    o.quitAfter = 3;
    ScriptRecorder recorder;
    std::vector<double> fires;
    bool pausedWhileHidden = false, pausedAfter = true;
    {
        WindowDriver driver(o, hooks_, recorder);
        ASSERT_TRUE(driver.open());
        Audio::init(true);
        RunLoop::main().reset(0);
        auto window = Window::create();
        SDL_Window* sdlWindow = driver.sdlWindow();
        auto tick = Timer::scheduled(
            0.1, window,
            [&fires, sdlWindow](Timer&) {
                fires.push_back(RunLoop::main().now());
                if (fires.size() == 3) SDL_HideWindow(sdlWindow);
            },
            {}, true);
        double fake = 0;
        int hiddenReads = 0;
        driver.setRealClock([&] {
            if (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_HIDDEN) {
                // Once the game has stood still (its sound paused), a long while passes and the window comes
                // back; a driver that never stops gives up waiting here too.
                if (Audio::isPaused() || ++hiddenReads > 1000) {
                    pausedWhileHidden = Audio::isPaused();
                    fake += 1000;
                    SDL_ShowWindow(sdlWindow);
                }
                return fake;
            }
            fake += 0.05;
            return fake;
        });
        EXPECT_EQ(driver.run(*window, Script{}), 0);
        pausedAfter = Audio::isPaused();
        window.reset();
    }
    Audio::shutdown();
    SDL_Quit();
    EXPECT_TRUE(pausedWhileHidden);
    EXPECT_FALSE(pausedAfter);
    // Every tenth of the game's three seconds came, none was skipped, and the thousand hidden seconds are not
    // among them.
    ASSERT_EQ(fires.size(), 30u);
    for (size_t i = 0; i < fires.size(); ++i) EXPECT_NEAR(fires[i], 0.1 * static_cast<double>(i + 1), 1e-9) << i;
}

// With every renderer that a display gives, on SDL's dummy display and on X11 in a virtual display when there is
// one, asked of SDL and, on X11, of the window's own hints: the OpenGL renderers make the window anew, which
// loses a minimum size set before them.
TEST_F(DesktopWindow, TheWindowKeepsItsMinimumSizeWithEveryRenderer) {
    XDisplay x("640x480x24", false);
    std::vector<std::pair<std::string, std::string>> displays{{"dummy", ""}};
    if (x.started()) displays.emplace_back("x11", x.display());
    Options o;
    o.scale = 1;
    ScriptRecorder recorder;
    std::vector<std::string> tried;
    for (const auto& [video, display] : displays) {
        ScopedEnv videoEnv("SDL_VIDEODRIVER", video.c_str());
        ScopedEnv displayEnv("DISPLAY", display.c_str());
        ASSERT_EQ(SDL_Init(0), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << video << ": " << SDL_GetError();
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info{};
            SDL_GetRenderDriverInfo(i, &info);
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, info.name);
            WindowDriver driver(o, hooks_, recorder);
            if (!driver.open()) continue;
            SDL_RendererInfo made{};
            SDL_GetRendererInfo(SDL_GetRenderer(driver.sdlWindow()), &made);
            // A renderer the display cannot give falls back on the software one, which is tried on its own.
            if (std::string(made.name) != info.name) continue;
            tried.push_back(video + "/" + info.name);
            int w = 0, h = 0;
            SDL_GetWindowMinimumSize(driver.sdlWindow(), &w, &h);
            EXPECT_EQ(w, 240) << tried.back();
            EXPECT_EQ(h, 160) << tried.back();
            // SDL keeps its own note of the size through a window made anew; the window manager reads the
            // window's hints, which the new window has only if the size was set after the renderer.
            if (video == "x11") {
                // The display holds this one window.
                std::string hints;
                const std::string command = "DISPLAY=" + display +
                                            " sh -c 'xprop -id $(xdotool search --name \"^Kestrin$\" | head -1) "
                                            "WM_NORMAL_HINTS' 2>&1";
                if (std::FILE* p = ::popen(command.c_str(), "r")) {
                    char buf[256];
                    while (std::fgets(buf, sizeof buf, p)) hints += buf;
                    ::pclose(p);
                }
                EXPECT_NE(hints.find("minimum size: 240 by 160"), std::string::npos) << tried.back() << ": " << hints;
            }
        }
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
        SDL_Quit();
    }
    EXPECT_FALSE(tried.empty());
    if (x.started()) {
        EXPECT_NE(std::find(tried.begin(), tried.end(), "x11/opengl"), tried.end()) << "X11 gives OpenGL";
    }
}

TEST_F(DesktopWindow, TheWindowIsKeptBetweenRunsUnlessTheCommandLineSaysOtherwise) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const std::string ini = windowSettingsPath();
    auto launch = hooks_.launch;
    auto quitAtOnce = [launch] {
        auto window = launch();
        pushQuit();
        return window;
    };
    hooks_.launch = quitAtOnce;
    auto saved = [&ini] { return loadWindowSettings(ini); };
    Options scale1;
    scale1.scale = 1;
    scale1.dataDir = dir_.string();
    ASSERT_EQ(run(scale1), 0) << stderr_;
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->width, 480);
    EXPECT_EQ(saved()->height, 320);
    EXPECT_FALSE(saved()->fullscreen);

    // A size of the player's own comes back on the next run without --scale.
    ASSERT_TRUE(saveWindowSettings(ini, WindowPlacement{700, 500, std::nullopt, std::nullopt, false}));
    Options plain;
    plain.dataDir = dir_.string();
    ASSERT_EQ(run(plain), 0) << stderr_;
    ASSERT_TRUE(saved());
    EXPECT_EQ(saved()->width, 700);
    EXPECT_EQ(saved()->height, 500);

    // F11 goes to full screen and back; the file holds the last state and the window's own size.
    hooks_.launch = [launch] {
        auto window = launch();
        pushKey(SDL_SCANCODE_F11);
        pushQuit();
        return window;
    };
    ASSERT_EQ(run(plain), 0) << stderr_;
    ASSERT_TRUE(saved());
    EXPECT_TRUE(saved()->fullscreen);
    EXPECT_EQ(saved()->width, 700);

    // --scale opens a window of that scale whatever the file says.
    hooks_.launch = quitAtOnce;
    ASSERT_EQ(run(scale1), 0) << stderr_;
    EXPECT_FALSE(saved()->fullscreen);
    EXPECT_EQ(saved()->width, 480);

    // A garbled file: one line, and the game runs and writes a good one.
    std::ofstream(ini) << "width=?\n";
    log_.clear();
    ASSERT_EQ(run(plain), 0) << stderr_;
    int lines = 0;
    for (const std::string& line : log_) lines += line.find("window.ini") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(saved());

    // Headless neither reads nor writes it.
    std::ofstream(ini) << "width=?\n";
    log_.clear();
    ASSERT_EQ(run(headless("0 quit\n")), 0) << stderr_;
    EXPECT_EQ(readText(ini), "width=?\n");
    for (const std::string& line : log_) EXPECT_EQ(line.find("window.ini"), std::string::npos) << line;
}

// Ctrl-C, SIGTERM, SIGHUP (the terminal the game was started from is closed) and SIGQUIT quit a window as closing
// it does: status 0, the window's place kept, and the program's own handlers back once the run is over.
TEST_F(DesktopWindow, AQuitSignalQuitsTheWindowAsClosingItDoesAndKeepsItsPlace) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const std::string ini = windowSettingsPath();
    struct sigaction before {};
    sigaction(SIGHUP, nullptr, &before);
    auto launch = hooks_.launch;
    std::shared_ptr<Timer> sender;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        std::error_code ec;
        fs::remove(ini, ec);
        hooks_.launch = [&, launch, signal] {
            auto window = launch();
            sender = Timer::scheduled(0.1, window, [signal](Timer&) { std::raise(signal); });
            return window;
        };
        Options o;
        o.scale = 1;
        o.quitAfter = 600;
        o.dataDir = dir_.string();
        EXPECT_EQ(run(o), 0) << signal << stderr_;
        const auto kept = loadWindowSettings(ini);
        ASSERT_TRUE(kept) << signal;
        EXPECT_EQ(kept->width, 480) << signal;
    }
    hooks_.launch = launch;
    struct sigaction after {};
    sigaction(SIGHUP, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// A stall of the whole process (SIGSTOP, then SIGCONT five seconds later) is time the game did not see: its clock
// stands still for it, as for a minimise, and every timer slot runs at its own time, as the headless replay of
// the window's recording runs them. (A game whose time jumped with the stall skipped the slots it missed, and its
// replay did not.)
TEST_F(DesktopWindow, AStallOfTheProcessIsTimeTheGameDidNotSee) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    ASSERT_EQ(SDL_Init(0), 0);
    Options o;
    o.scale = 1;
    o.quitAfter = 3;
    ScriptRecorder recorder;
    std::vector<double> fires;
    {
        WindowDriver driver(o, hooks_, recorder);
        ASSERT_TRUE(driver.open());
        Audio::init(true);
        RunLoop::main().reset(0);
        auto window = Window::create();
        auto tick = Timer::scheduled(
            0.1, window, [&fires](Timer&) { fires.push_back(RunLoop::main().now()); }, {}, true);
        double fake = 0;
        bool stalled = false;
        driver.setRealClock([&] {
            fake += 0.01;
            if (!stalled && fake > 1.05) {
                stalled = true;
                fake += 5;
            }
            return fake;
        });
        EXPECT_EQ(driver.run(*window, Script{}), 0);
        EXPECT_TRUE(stalled);
        EXPECT_GT(fake, 8) << "the run took its three seconds of game time and the five of the stall";
        window.reset();
    }
    Audio::shutdown();
    SDL_Quit();
    ASSERT_EQ(fires.size(), 30u);
    for (size_t i = 0; i < fires.size(); ++i) EXPECT_NEAR(fires[i], 0.1 * static_cast<double>(i + 1), 1e-9) << i;
}

}  // namespace

namespace {

// A controller in the window: plugged in once the window is up (SDL's controllers are read after the first frame),
// its stick and A read through SDL's events into the touches the game sees, written to the recording as pad lines
// that replay headless as the same touches at the same times; pulled out, it is gone from the pads.
TEST_F(DesktopWindow, AControllerPlaysThroughTheTouchPathAndItsRecordingReplays) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    // SDL gives a controller's input only to a window that has the keyboard, and the dummy driver's never has.
    ScopedEnv background("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1");
    std::unique_ptr<padtest::VirtualPads> pads;
    SDL_JoystickID pad = -1;
    std::vector<PadInfo> seen;
    auto launch = hooks_.launch;
    hooks_.launch = [&, launch] {
        auto window = launch();
        const std::weak_ptr<const void> owner = window;
        auto at = [&, owner](double t, std::function<void()> what) {
            Timer::scheduled(t, owner, [what](Timer&) { what(); });
        };
        at(0.3, [&] { pad = pads->attach(); });
        at(0.4, [&] {
            padtest::VirtualPads::axis(pad, SDL_CONTROLLER_AXIS_LEFTX, -30000);
            padtest::VirtualPads::axis(pad, SDL_CONTROLLER_AXIS_LEFTY, 8000);
        });
        at(0.5, [&] { padtest::VirtualPads::button(pad, SDL_CONTROLLER_BUTTON_A, true); });
        at(0.6, [&] {
            padtest::VirtualPads::button(pad, SDL_CONTROLLER_BUTTON_A, false);
            seen = connectedPads();
            pads->detach(pad);
        });
        at(0.8, [&] {
            EXPECT_TRUE(connectedPads().empty());
            pushQuit();
        });
        return window;
    };
    pads = std::make_unique<padtest::VirtualPads>();
    if (pads->realOnePresent()) GTEST_SKIP() << "a real controller is plugged into this machine";
    Options o;
    o.scale = 1;
    o.dataDir = dir_.string();
    o.record = path("pad.txt");
    o.seed = 4;
    ASSERT_EQ(run(o), 0) << stderr_;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].number, 0);
    // Down at the start, drawn towards the stick (left and down), loosed there.
    ASSERT_GE(touches_->entries.size(), 3u) << readText(path("pad.txt"));
    EXPECT_EQ(touches_->entries.front().kind, "down");
    EXPECT_EQ(touches_->entries.back().kind, "up");
    const Point loosed = touches_->entries.back().at;
    EXPECT_LT(loosed.x, 300 - 200);
    EXPECT_GT(loosed.y, 120);

    const std::string recording = readText(path("pad.txt"));
    EXPECT_NE(recording.find(" pad 0 add xbox\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" pad 0 axis leftx -30000\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" pad 0 button a down\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find(" pad 0 remove\n"), std::string::npos) << recording;
    EXPECT_EQ(recording.find(" down "), std::string::npos) << "the pad's touches are not recorded as touches";
    pads.reset();
    hooks_.launch = launch;
    expectTheRecordingReplays("pad.txt");
}

}  // namespace
