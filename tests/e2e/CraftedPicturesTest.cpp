// The real game, headless, on a copy of its resources with a crafted file over the home screen's title: it must
// neither hang, crash nor swell, draw the home screen with the placeholder, name the file once, and end with 0.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/CraftedPictures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellText.h"
#include "tests/support/WindowedGame.h"
#include "tests/support/WorldTest.h"
#include "tests/support/XDisplay.h"

namespace fs = std::filesystem;

namespace {

class CraftedPictures : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        dir = fs::temp_directory_path() / ("kestrin-crafted-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::copy(KESTRIN_SOURCE_DIR "/resources", dir / "data", fs::copy_options::recursive);
        // The home screen drawn, then a match started and drawn, then the way home.
        std::ofstream(dir / "play.txt") << "0.5 screenshot home.png\n1.0 tap 240 128\n1.5 state\n2.0 screenshot match.png\n";
    }
    void TearDown() override {
        fs::remove_all(dir);
        WorldTest::TearDown();
    }

    fs::path dir;
};

int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

TEST_F(CraftedPictures, TheGameDrawsAPlaceholderForEachAndNamesItOnce) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"a chunk running past the end of the file", crafted::chunkPastTheEnd()},
        {"a PNG header of 30000 x 30000", crafted::pngClaiming(30000, 30000)},
        {"a JPEG patched to 20000 x 20000", crafted::jpegClaiming(20000, 20000)},
        {"a PNG header of 16000 x 16000", crafted::pngClaiming(16000, 16000)},
        {"a 1-bit PNG header of 60000 x 60000", crafted::pngClaiming(60000, 60000, 1, 0)},
        {"a GIMP file", crafted::gimpXcf()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        crafted::write((dir / "data/home_screen/title.png").string(), c.bytes);
        // Killed after a minute, which a run of two seconds of game time never comes near, even sanitized: the
        // hang this guards against ignored SIGTERM.
        const std::string cmd = "cd " + shelltext::quoted(dir.string()) +
                                " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 " +
                                shelltext::quoted(KESTRIN_BINARY) +
                                " --headless --data data --script play.txt >stdout.txt 2>stderr.txt </dev/null";
        const int raw = std::system(cmd.c_str());
        const std::string err = shelltext::readFile(dir / "stderr.txt");
        ASSERT_TRUE(WIFEXITED(raw)) << err.substr(0, 2000);
        EXPECT_EQ(WEXITSTATUS(raw), 0) << err.substr(0, 2000);
        EXPECT_EQ(countOf(err, "home_screen/title.png"), 1) << err.substr(0, 2000);
        EXPECT_EQ(countOf(err, "picture cannot be decoded: data/home_screen/title.png ("), 1) << err.substr(0, 2000);
        EXPECT_EQ(countOf(shelltext::readFile(dir / "stdout.txt"), "state "), 1);
        EXPECT_TRUE(fs::exists(dir / "home.png") && fs::exists(dir / "match.png"));
        fs::remove(dir / "home.png");
        fs::remove(dir / "match.png");
    }
}

// The icon is handed to the window system whole: a real picture of thousands of pixels a side made the window end
// with an X error and status 1. Now it is left out with one line, and the game plays in its window.
TEST(CraftedIcon, AnIconTooLargeIsLeftOutAndTheWindowPlays) {
    XDisplay display;
    if (!display.started()) GTEST_SKIP() << "no window test: " << display.error();
    ScratchFolder scratch("kestrin-icon");
    ASSERT_FALSE(scratch.path().empty());
    const fs::path dir = scratch.path();
    fs::copy(KESTRIN_SOURCE_DIR "/resources", dir / "data", fs::copy_options::recursive);
    crafted::write((dir / "data/icon.png").string(), crafted::realPng(3000, 3000));
    {
        WindowedGame game(display.display(), dir);
        ASSERT_TRUE(game.start("1.0 state\n1.5 quit\n", "--data data", 60));
        EXPECT_NE(game.nextState(), "") << game.stderrText();
        EXPECT_EQ(game.finish(), 0) << game.stderrText();
        const std::string err = game.stderrText();
        EXPECT_EQ(countOf(err, "icon.png"), 1) << err;
        EXPECT_EQ(countOf(err, "window icon not used: data/icon.png (it is 3000 x 3000 pixels"), 1) << err;
    }
}

}  // namespace
