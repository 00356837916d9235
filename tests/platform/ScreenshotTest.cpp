// F12's screenshots: the folder they go to, their names, a folder or a disk that cannot take them and what the
// player is told on the screen; and the headless screenshot line on a full disk.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/Audio.h"
#include "platform/Label.h"
#include "platform/Pixmap.h"
#include "platform/Timer.h"
#include "platform/internal/Screenshot.h"
#include "platform/internal/ScriptRecorder.h"
#include "platform/internal/WindowDriver.h"
#include "tests/support/DriverFixture.h"
#include "tests/support/FileSizeLimit.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// A picture that does not compress to nothing: its PNG is kilobytes, far past a limit of 64 bytes.
Pixmap noise(uint32_t seed) {
    Pixmap p;
    p.width = 64;
    p.height = 48;
    p.pixels.resize(static_cast<size_t>(p.width) * p.height);
    for (uint32_t& px : p.pixels) {
        seed = seed * 1664525u + 1013904223u;
        px = seed | 0xffu;
    }
    return p;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The kernel writes the first 64 bytes of a file and refuses the rest, as a disk that fills part way does.
constexpr rlim_t kFullAfter = 64;

TEST(Screenshot, TheNameCarriesTheDateAndTime) {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so month 0 comes out as 01. The one-digit
    // fields show the zero padding: 3, 4, 5 give 030405.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 2;
    t.tm_hour = 3;
    t.tm_min = 4;
    t.tm_sec = 5;
    EXPECT_EQ(screenshotName(t), "kestrin-20260102-030405.png");
}

TEST_F(Driver, ThePicturesFolderComesFromTheUserDirsElseHome) {
    const fs::path home = dir_ / "home";
    fs::create_directories(home / "Bilder");
    ScopedEnv homeEnv("HOME", home.c_str());
    ScopedEnv noPictures("XDG_PICTURES_DIR", "");
    unsetenv("XDG_PICTURES_DIR");
    EXPECT_EQ(picturesFolder(), home.string()) << "no user-dirs.dirs";

    fs::create_directories(dir_ / "config");
    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                        << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    EXPECT_EQ(picturesFolder(), (home / "Bilder").string());

    std::ofstream(dir_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Gone\"\n";
    EXPECT_EQ(picturesFolder(), home.string()) << "a named folder that is not there";

    ScopedEnv pictures("XDG_PICTURES_DIR", (home / "Bilder").c_str());
    EXPECT_EQ(picturesFolder(), (home / "Bilder").string());

    // A named pipe in place of user-dirs.dirs is no list of folders, and F12 does not wait on it: asked in a child
    // that an alarm ends, so that a reader that would wait fails the test instead of holding it.
    unsetenv("XDG_PICTURES_DIR");
    fs::remove(dir_ / "config" / "user-dirs.dirs");
    ASSERT_EQ(mkfifo((dir_ / "config" / "user-dirs.dirs").c_str(), 0600), 0);
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        _exit(picturesFolder() == home.string() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "held, or another folder";
}

TEST_F(Driver, AShotIsSavedUnderItsTimeAndAFolderThatCannotTakeItIsOneLine) {
    Pixmap pixels;
    pixels.width = 3;
    pixels.height = 2;
    // One value for each pixel: 3 * 2 = 6.
    pixels.pixels.assign(6, 0x336699ffu);
    // Read once and passed to both saves, so the expected name cannot slip into the next second
    // and the second save meets a name already taken.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string first = saveScreenshot(pixels, dir_.string(), now);
    EXPECT_EQ(first, (dir_ / screenshotName(local)).string());
    EXPECT_TRUE(fs::exists(first));
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_NE(log_[0].find(first), std::string::npos) << "the log says where it went";
    // A second shot in the same second does not replace the first.
    const std::string second = saveScreenshot(pixels, dir_.string(), now);
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(second));

    // Emptied so that the count below covers the failed save alone.
    log_.clear();
    std::ofstream(path("file")) << "not a folder";
    EXPECT_EQ(saveScreenshot(pixels, path("file"), now), "");
    EXPECT_EQ(log_.size(), 1u);
    log_.clear();
    EXPECT_EQ(saveScreenshot(pixels, "", now), "");
    EXPECT_EQ(log_.size(), 1u);
}

// A picture is written whole or not at all: one that the disk cannot hold leaves no file, not even a short one,
// and leaves the picture it was to replace as it was; a link to a picture stays a link.
TEST_F(Driver, APictureIsWrittenWholeOrNotAtAll) {
    const fs::path folder = dir_ / "shots";
    fs::create_directories(folder);
    ASSERT_TRUE(noise(1).savePNG((folder / "kept.png").string()));
    const std::string kept = bytesOf(folder / "kept.png");
    {
        FileSizeLimit full(kFullAfter);
        std::string why[2];
        EXPECT_FALSE(noise(2).savePNG((folder / "kept.png").string(), &why[0]));
        EXPECT_FALSE(noise(3).savePNG((folder / "new.png").string(), &why[1]));
        EXPECT_EQ(why[0], "file too large");
        EXPECT_EQ(why[1], "file too large");
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"kept.png"}) << "nothing left of the failed writes";
    EXPECT_EQ(bytesOf(folder / "kept.png"), kept) << "the old picture is whole";

    fs::create_symlink("kept.png", folder / "link.png");
    ASSERT_TRUE(noise(4).savePNG((folder / "link.png").string()));
    EXPECT_TRUE(fs::is_symlink(folder / "link.png"));
    EXPECT_NE(bytesOf(folder / "kept.png"), kept) << "the picture the link names was replaced";
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"kept.png", "link.png"}));
}

// A headless screenshot line that the disk cannot hold is said once and the run ends with status 1, leaving no
// file behind.
TEST_F(Driver, AHeadlessScreenshotOnAFullDiskLeavesNoFile) {
    const fs::path folder = dir_ / "shots";
    fs::create_directories(folder);
    const platform::Options o = headless("1 screenshot " + (folder / "shot.png").string() + "\n2 state\n");
    int status = 0;
    {
        FileSizeLimit full(kFullAfter);
        status = run(o);
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
    int said = 0;
    for (const std::string& line : log_) said += line.find("screenshot: cannot write") != std::string::npos;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(stdout_, "state {\"time\":2.000000}\n") << "the run went on";
}

void pushF12() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    e.key.keysym.sym = SDLK_F12;
    SDL_PushEvent(&e);
}

// The line at the bottom of the screen, if there is one.
std::string toastOn(const Window& root) {
    for (const View::Ptr& view : root.subviews())
        if (auto* label = dynamic_cast<Label*>(view.get()); label && label->frame().y() > 240) return label->text();
    return "";
}

// F12 says on the screen, for two seconds, what became of the shot: its name, or that it was not saved and why.
// A shot the disk cannot hold leaves no file, not even an empty or a short one.
TEST_F(Driver, F12SaysOnTheScreenWhatBecameOfTheShotAndAFullDiskLeavesNoFile) {
    ScopedEnv video("SDL_VIDEODRIVER", "dummy");
    const fs::path pictures = dir_ / "Pictures";
    fs::create_directories(pictures);
    ScopedEnv picturesEnv("XDG_PICTURES_DIR", pictures.c_str());
    ASSERT_EQ(SDL_Init(0), 0);
    platform::Options o;
    o.scale = 1;
    o.quitAfter = 5;
    ScriptRecorder recorder;
    std::optional<FileSizeLimit> full;
    std::vector<std::pair<double, std::string>> seen;
    {
        WindowDriver driver(o, hooks_, recorder);
        ASSERT_TRUE(driver.open());
        Audio::init(true);
        RunLoop::main().reset(0);
        std::shared_ptr<Window> window = hooks_.launch();
        std::weak_ptr<Window> weak = window;
        auto look = [&seen, weak](Timer& t) {
            if (auto w = weak.lock()) seen.emplace_back(t.interval(), toastOn(*w));
        };
        // A shot at the start; at 1 s the disk fills and F12 is pressed again; at 3.4 s both lines are gone.
        pushF12();
        auto atOne = Timer::scheduled(1.0, window, [&](Timer& t) {
            look(t);
            full.emplace(kFullAfter);
            pushF12();
        });
        auto atOneAndAHalf = Timer::scheduled(1.5, window, [&](Timer& t) {
            full.reset();
            look(t);
        });
        auto atTwoAndAHalf = Timer::scheduled(2.5, window, look);
        auto atThreeAndAHalf = Timer::scheduled(3.5, window, look);
        // Each reading of the clock is a twentieth of a second later and a timer is due every twentieth, so
        // that the loop never waits for real time.
        auto pace = Timer::scheduled(0.05, window, [](Timer&) {}, {}, true);
        double fake = 0;
        driver.setRealClock([&] { return fake += 0.05; });
        EXPECT_EQ(driver.run(*window, Script{}), 0);
        full.reset();
        window.reset();
    }
    Audio::shutdown();
    SDL_Quit();
    const std::vector<std::string> shots = namesIn(pictures);
    ASSERT_EQ(shots.size(), 1u) << "only the first shot is there, and nothing of the second";
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, "Screenshot saved as " + shots[0]);
    EXPECT_EQ(seen[1].second, "Screenshot not saved: file too large");
    EXPECT_EQ(seen[2].second, "Screenshot not saved: file too large") << "two seconds after the second shot";
    EXPECT_EQ(seen[3].second, "") << "and gone after them";
}

}  // namespace
