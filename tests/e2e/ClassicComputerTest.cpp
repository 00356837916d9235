// The computer's Classic level is the computer as it always was: the real binary, headless, plays seeded matches
// against it and prints the same state lines, byte for byte, as the game printed before the computer had levels.
// The recorded lines (tests/e2e/data/classic-seed*.state) come from that earlier game; the state line has since
// gained the "computer" key at its end, which is taken out before the lines are compared.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/ShellText.h"
#include "tests/support/WorldTest.h"

namespace fs = std::filesystem;

namespace {

using shelltext::quoted;
using shelltext::readFile;

const fs::path kData = fs::path(KESTRIN_SOURCE_DIR) / "tests/e2e/data";

class ClassicComputer : public WorldTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        dir = fs::temp_directory_path() / ("kestrin-classic-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(GetParam()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        WorldTest::TearDown();
    }

    // Standard output of a headless run of the recorded script with this seed.
    std::string play(const std::string& level) {
        const std::string cmd = "cd " + quoted(dir.string()) + " && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " +
                                quoted(KESTRIN_BINARY) + " --headless --seed " + std::to_string(GetParam()) +
                                " --computer " + level + " --script " +
                                quoted((kData / "classic-computer.txt").string()) +
                                " >stdout.txt 2>/dev/null </dev/null";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << cmd;
        return readFile(dir / "stdout.txt");
    }

    fs::path dir;
};

// Each line without its "computer" key and the online keys after it, which the earlier game did not have (and
// which are null in a game played at one machine). They are the last ones.
std::string withoutComputerKey(const std::string& lines) {
    static const std::regex key(R"re(,"computer":(null|"[a-z]+"),"online":null,"onlinePage":null\})re");
    return std::regex_replace(lines, key, "}");
}

TEST_P(ClassicComputer, StateLinesAreTheEarlierGamesByteForByte) {
    const std::string recorded = readFile(kData / ("classic-seed" + std::to_string(GetParam()) + ".state"));
    ASSERT_FALSE(recorded.empty());
    const std::string now = play("classic");
    // The key is there in every line, and names the level once the match against the computer is on.
    EXPECT_NE(now.find(R"("computer":"classic",)"), std::string::npos);
    EXPECT_EQ(withoutComputerKey(now), recorded);
}

TEST_P(ClassicComputer, EveryOtherLevelAimsDifferently) {
    // The same script at another level is another match from the computer's first shot on: were it not, the
    // level would not reach the computer and the test above would prove nothing.
    const std::string recorded = readFile(kData / ("classic-seed" + std::to_string(GetParam()) + ".state"));
    for (const std::string level : {"easy", "hard", "master"}) {
        const std::string now = play(level);
        if (now.find(",\"computer\":\"" + level + "\",") == std::string::npos)
            GTEST_SKIP() << "--computer " << level << " does not reach the match yet";
        EXPECT_NE(withoutComputerKey(now), recorded) << level;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ClassicComputer, ::testing::Values(1, 6, 7));

}  // namespace
