// window.ini: what it holds, where it lives, what happens when it is missing, garbled or cannot be written, and
// how it and the command line choose the first window.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <thread>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/internal/WindowSettings.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

TEST(WindowSettings, ReadsWhatItWritesAndRefusesWhatItCannotMakeSenseOf) {
    const WindowPlacement placed{1024, 700, 30, -12, true};
    std::string error;
    EXPECT_EQ(parseWindowSettings(formatWindowSettings(placed), error), placed) << error;
    const WindowPlacement unplaced{600, 400, std::nullopt, std::nullopt, false};
    EXPECT_EQ(parseWindowSettings(formatWindowSettings(unplaced), error), unplaced) << error;

    struct Case {
        const char* what;
        const char* text;
        std::optional<WindowPlacement> placement;
    };
    const Case cases[] = {
        {"without spaces, comments or section", "width=800\nheight=600\nx=5\ny=6\nfullscreen=1\n",
         WindowPlacement{800, 600, 5, 6, true}},
        {"Windows line ends and unknown names", "[window]\r\nwidth = 800\r\nheight = 600\r\nzoom = 3\r\n",
         WindowPlacement{800, 600, std::nullopt, std::nullopt, false}},
        {"a place needs both numbers", "width=800\nheight=600\nx=5\n",
         WindowPlacement{800, 600, std::nullopt, std::nullopt, false}},
        {"empty", "", std::nullopt},
        {"no height", "width=800\n", std::nullopt},
        {"a size of nothing", "width=0\nheight=600\n", std::nullopt},
        {"not a number", "width=wide\nheight=600\n", std::nullopt},
        {"a number too long to be a window", "width=99999999999\nheight=600\n", std::nullopt},
        {"a size no display holds", "width=99999999\nheight=600\n", std::nullopt},
        {"a corner beyond any display", "width=800\nheight=600\nx=-40000\ny=0\n", std::nullopt},
        {"a line that is no setting", "width=800\nheight=600\nbig\n", std::nullopt},
        {"full screen neither on nor off", "width=800\nheight=600\nfullscreen=maybe\n", std::nullopt},
        {"binary noise", "\x7f" "ELF\x01\x02", std::nullopt},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_EQ(parseWindowSettings(c.text, error), c.placement) << c.what;
        if (!c.placement) {
            EXPECT_FALSE(error.empty()) << c.what;
        }
    }
}

// An absolute XDG_CONFIG_HOME comes first, and .config under HOME is used when it will not do.
TEST_F(Driver, TheSettingsLiveInTheConfigurationFolder) {
    // The fixture points XDG_CONFIG_HOME at its scratch folder.
    EXPECT_EQ(windowSettingsPath(), (dir_ / "config" / "kestrin" / "window.ini").string());
    {
        // A relative XDG_CONFIG_HOME is to be ignored, which leaves the home folder's.
        ScopedEnv relative("XDG_CONFIG_HOME", "config");
        ScopedEnv home("HOME", dir_.c_str());
        EXPECT_EQ(windowSettingsPath(), (dir_ / ".config" / "kestrin" / "window.ini").string());
    }
    ScopedEnv none("XDG_CONFIG_HOME", "");
    ScopedEnv noHome("HOME", "");
    EXPECT_EQ(windowSettingsPath(), "");
    EXPECT_FALSE(saveWindowSettings("", WindowPlacement{480, 320, std::nullopt, std::nullopt, false}));
}

TEST_F(Driver, AMissingFileIsNothingAndABadOneIsOneLine) {
    const std::string file = path("window.ini");
    EXPECT_FALSE(loadWindowSettings(file));
    // The return value is empty for a missing file and for a bad one; only the log tells them
    // apart.
    EXPECT_TRUE(log_.empty()) << "a first run has nothing to say";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(file) << "width=800\nheight=six hundred\n";
    EXPECT_FALSE(loadWindowSettings(file));
    // An assertion and not an expectation, because the next line indexes the first entry.
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(file), std::string::npos);
    // A folder where the file should be cannot be read as one.
    log_.clear();
    // On Linux a folder can be opened for reading and only the read fails, so checking the open
    // alone would not catch this.
    fs::create_directories(path("folder.ini"));
    EXPECT_FALSE(loadWindowSettings(path("folder.ini")));
    EXPECT_EQ(log_.size(), 1u);
}

// How loadWindowSettings ends, run in a child process so that a file that would hold it for ever or make it throw
// fails the test instead of hanging or ending the test program: "ignored", "read", or what stopped it.
std::string probeInAChild(const std::string& file) {
    const pid_t child = fork();
    if (child == 0) {
#ifndef UNDER_ADDRESS_SANITIZER
        // A reader that would swallow /dev/zero gives up at a gigabyte instead of taking the machine's memory.
        // (AddressSanitizer reserves far more address space than that, so its build goes without.)
        const rlimit memory{1ull << 30, 1ull << 30};
        setrlimit(RLIMIT_AS, &memory);
#endif
        // The child never returns into the test: whatever happens, it ends here.
        try {
            _exit(loadWindowSettings(file) ? 3 : 0);
        } catch (const std::exception&) {
            _exit(4);
        }
    }
    // A correct reader answers at once; ten seconds is only the bound of a wrong one.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return "held the start for good";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "ignored";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return "read";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 4) return "threw (out of memory)";
    return "exited with " + std::to_string(WEXITSTATUS(status));
}

// Whatever stands where window.ini should be is the user's: a named pipe, a link to /dev/zero, a huge sparse
// file or a folder is ignored with one line saying what it is, at once, and the window opens as new; the file
// is read only as a regular file of at most kWindowSettingsLimit bytes.
TEST_F(Driver, WhatIsNotASmallRegularFileIsIgnoredWithOneLineAndNeverHoldsTheStart) {
    const std::string fifo = path("fifo.ini"), zero = path("zero.ini"), sparse = path("sparse.ini"),
                      folder = path("folder.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 3ll << 30), 0) << "a 3 GB file of holes";
        ::close(fd);
    }
    fs::create_directories(folder);
    struct Case {
        std::string file, said;
    };
    const Case cases[] = {
        {fifo, "is not a regular file (a named pipe)"},
        {zero, "is not a regular file (a device)"},
        {sparse, "is larger than 4096 bytes"},
        {folder, "is not a regular file (a folder)"},
    };
    for (const Case& c : cases) {
        // Only a file that lets the probe go is read here, in the test's own process.
        const std::string probe = probeInAChild(c.file);
        EXPECT_EQ(probe, "ignored") << c.file;
        if (probe != "ignored") continue;
        log_.clear();
        EXPECT_EQ(loadWindowSettings(c.file), std::nullopt) << c.file;
        ASSERT_EQ(log_.size(), 1u) << c.file;
        EXPECT_NE(log_[0].find(c.file + " " + c.said + "; the window opens as new"), std::string::npos) << log_[0];
    }

    // The bound itself: the game's own text padded to 4096 bytes is read, one byte more is not.
    const WindowPlacement p{800, 600, 10, 20, false};
    std::string text = formatWindowSettings(p);
    text += "#" + std::string(kWindowSettingsLimit - text.size() - 2, '-') + "\n";
    ASSERT_EQ(text.size(), kWindowSettingsLimit);
    std::ofstream(path("full.ini"), std::ios::binary) << text;
    log_.clear();
    EXPECT_EQ(loadWindowSettings(path("full.ini")), p);
    EXPECT_TRUE(log_.empty());
    std::ofstream(path("over.ini"), std::ios::binary) << text << "\n";
    EXPECT_EQ(loadWindowSettings(path("over.ini")), std::nullopt);
    EXPECT_EQ(log_.size(), 1u);
}

TEST_F(Driver, SavingMakesTheFolderAndAFolderThatCannotBeWrittenIsOneLine) {
    const std::string file = (dir_ / "config" / "kestrin" / "window.ini").string();
    const WindowPlacement p{960, 640, 10, 20, false};
    ASSERT_TRUE(saveWindowSettings(file, p));
    // Passes only if the load returns a placement at all and it equals the one saved.
    EXPECT_EQ(loadWindowSettings(file), p);
    // Nothing may be left under the .part name beside the settings once a save has succeeded.
    EXPECT_FALSE(fs::exists(file + ".part"));
    EXPECT_TRUE(log_.empty());

    // A plain file where the folder should be: root can write anywhere else, so this is what stops it.
    std::ofstream(path("blocked")) << "not a folder";
    EXPECT_FALSE(saveWindowSettings(path("blocked") + "/kestrin/window.ini", p));
    // The log was empty until here, so this one line belongs to the failed save.
    EXPECT_EQ(log_.size(), 1u);
}

TEST(WindowSettings, TheCommandLineAndTheFileChooseTheFirstWindow) {
    // Usable areas of two displays side by side, x 0 to 1919 and x 1920 to 3199. The saved x of
    // 1950 is on the second, so the case that leaves that display out must drop the position but
    // keep the size.
    const std::vector<SDL_Rect> desktop{{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    const WindowPlacement saved{1000, 700, 1950, 40, false};
    const WindowPlacement savedFull{1000, 700, 100, 40, true};
    Options none, scale3, scale6, full, scale3full;
    scale3.scale = 3;
    scale6.scale = 6;
    full.fullscreen = true;
    scale3full.scale = 3;
    scale3full.fullscreen = true;
    struct Case {
        const char* what;
        Options options;
        std::optional<WindowPlacement> saved;
        std::vector<SDL_Rect> usable;
        int w, h;
        // Empty when the window has no place of its own and is to be centred.
        std::optional<SDL_Point> at;
        bool fullscreen;
        // The scale settled on when the one asked for did not fit, or 0 when nothing had to be
        // lowered.
        int reduced;
    };
    // One unit of scale is 480 by 320. Scale 6 would be 2880 by 1920 and scale 4 still 1920 by
    // 1280, too tall for 1050, so 6 comes down to 3, which is 1440 by 960. On a 400 by 300 display
    // not even scale 1 fits, yet 1 is the floor. Saved sizes are clamped instead: 3000 by 2000 to
    // the display less the title bar allowance, 100 by 50 up to 240 by 160. A y of -5 is above
    // both displays, so that position is dropped.
    const Case cases[] = {
        {"nothing saved: a size for the display, centred", none, std::nullopt, desktop, 960, 640, std::nullopt, false, 0},
        {"as saved, on the second display", none, saved, desktop, 1000, 700, SDL_Point{1950, 40}, false, 0},
        {"saved in full screen", none, savedFull, desktop, 1000, 700, SDL_Point{100, 40}, true, 0},
        {"--scale wins over the file", scale3, savedFull, desktop, 1440, 960, std::nullopt, false, 0},
        {"--scale with --fullscreen", scale3full, saved, desktop, 1440, 960, std::nullopt, true, 0},
        {"--fullscreen keeps the saved window for later", full, saved, desktop, 1000, 700, SDL_Point{1950, 40}, true, 0},
        {"--scale too large for the display", scale6, std::nullopt, desktop, 1440, 960, std::nullopt, false, 3},
        {"a display too small for any scale", scale3, std::nullopt, {{0, 0, 400, 300}}, 480, 320, std::nullopt, false, 1},
        {"the saved display is gone: centred", none, saved, {{0, 0, 1920, 1050}}, 1000, 700, std::nullopt, false, 0},
        {"a saved size larger than the display", none, WindowPlacement{3000, 2000, 0, 30, false}, desktop, 1920,
         1050 - kTitleBarAllowance, SDL_Point{0, 30}, false, 0},
        {"a saved size below the least", none, WindowPlacement{100, 50, 0, 30, false}, desktop, 240, 160,
         SDL_Point{0, 30}, false, 0},
        {"above the top of every display", none, WindowPlacement{800, 600, 100, -5, false}, desktop, 800, 600,
         std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        const StartWindow w = chooseStartWindow(c.options, c.saved, c.usable);
        EXPECT_EQ(w.width, c.w) << c.what;
        EXPECT_EQ(w.height, c.h) << c.what;
        EXPECT_EQ(w.position.has_value(), c.at.has_value()) << c.what;
        // A mismatch in presence has already failed above; this keeps an empty optional from being
        // dereferenced.
        if (w.position && c.at) {
            EXPECT_EQ(w.position->x, c.at->x) << c.what;
            EXPECT_EQ(w.position->y, c.at->y) << c.what;
        }
        EXPECT_EQ(w.fullscreen, c.fullscreen) << c.what;
        EXPECT_EQ(w.reducedScale, c.reduced) << c.what;
    }
}

// A handheld as it comes (a small screen without a window manager, or under gamescope) starts in full screen,
// whatever a window.ini says; --scale still asks for a window.
TEST(WindowSettings, AHandheldStartsInFullScreenUnlessScaleAsksForAWindow) {
    struct Case {
        const char* what;
        SDL_Rect display;
        std::optional<bool> windowManager;
        bool gamescope;
        bool handheld;
    };
    const Case cases[] = {
        {"1280 x 800 without a window manager", {0, 0, 1280, 800}, false, false, true},
        {"held the other way up", {0, 0, 800, 1280}, false, false, true},
        {"1280 x 800 under gamescope, a manager or not", {0, 0, 1280, 800}, true, true, true},
        {"1280 x 800 with a desktop's window manager", {0, 0, 1280, 800}, true, false, false},
        {"not on X11: no word of a manager", {0, 0, 1280, 800}, std::nullopt, false, false},
        {"a larger screen without a manager", {0, 0, 1920, 1080}, false, false, false},
        {"a larger screen under gamescope", {0, 0, 1920, 1080}, std::nullopt, true, false},
        {"1280 x 1024", {0, 0, 1280, 1024}, false, false, false},
        {"no display size", {0, 0, 0, 0}, false, false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isHandheld(c.display, c.windowManager, c.gamescope), c.handheld) << c.what;
    const std::vector<SDL_Rect> screen{{0, 0, 1280, 800}};
    EXPECT_TRUE(chooseStartWindow(Options{}, WindowPlacement{960, 640, 10, 10, false}, screen, true).fullscreen);
    Options scale;
    scale.scale = 2;
    EXPECT_FALSE(chooseStartWindow(scale, std::nullopt, screen, true).fullscreen);
}

TEST(WindowSettings, TheTitleBarMustBeOnADisplayToBeGrabbed) {
    // Usable from y 30 to y 1050, as with a 30 pixel panel along the top.
    const std::vector<SDL_Rect> usable{{0, 30, 1920, 1020}};
    struct Case {
        const char* what;
        SDL_Rect frame;
        // Height of the bar, which sits above the top of the frame and is not part of it.
        int title;
        bool onScreen;
    };
    // The bar starts at the frame's y less its height: 60 - 28 = 32 is below the panel's edge at
    // 30, while 50 - 28 = 22 is not. At the left, -700 + 800 leaves 100 pixels of the bar showing,
    // which is enough, and -750 + 800 leaves 50, which is too few. At the right only 1920 - 1900 =
    // 20 remain.
    const Case cases[] = {
        {"under the panel", {100, 60, 800, 600}, 28, true},
        {"the bar under the top panel", {100, 50, 800, 600}, 28, false},
        {"off the left, but enough of the bar shows", {-700, 100, 800, 600}, 28, true},
        {"off the left, too little of the bar shows", {-750, 100, 800, 600}, 28, false},
        {"below the bottom", {100, 1100, 800, 600}, 28, false},
        {"off the right", {1900, 100, 800, 600}, 28, false},
    };
    for (const Case& c : cases) EXPECT_EQ(titleBarOnScreen(c.frame, c.title, usable), c.onScreen) << c.what;
}

}  // namespace
