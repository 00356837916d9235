/*
 * These tests cover text formatting, logging, the seeded random generator and the lookup of
 * resource files. The log sink, the generator and the resource folder are state shared by the
 * whole process, so each test that depends on one sets it itself. Sinks are cleared again before
 * the lists they write to are gone, and the bundle fixture puts the earlier folder back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Bundle.h"

using namespace platform;

TEST(Format, PrintfSpecifiersAndObjectStrings) {
    EXPECT_EQ(format("sound file path: %@", std::string("/r/shoot.aiff")), "sound file path: /r/shoot.aiff");
    EXPECT_EQ(format("touch %f,%f", 12.5f, 300.0f), "touch 12.500000,300.000000");
    EXPECT_EQ(format("%d:%02d", 3, 7), "3:07");
    // 3.25 is exact in binary and lies halfway between 3.2 and 3.3; the tie goes to the even
    // digit.
    EXPECT_EQ(format("%02.1f", 3.25), "3.2");
    EXPECT_EQ(format("%@ and %@", "colors", std::string("red")), "colors and red");
    EXPECT_EQ(format("100%% sure, %%@ stays"), "100% sure, %@ stays");
    EXPECT_EQ(format("%5@|", std::string("ab")), "   ab|");
    EXPECT_EQ(format("no arguments"), "no arguments");
    // A text this long would be cut off by a formatter with a small fixed buffer.
    std::string longText(5000, 'x');
    EXPECT_EQ(format("%@!", longText), longText + "!");
}

TEST(Log, WritesOneLineToStandardErrorOrTheSink) {
    testing::internal::CaptureStderr();
    log("hit %@ at %d", std::string("grass"), 260);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hit grass at 260\n");

    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    log("Hit Target");
    // An empty sink sends lines to standard error again, which the last check relies on. It also
    // drops the reference to the local list.
    setLogSink({});
    EXPECT_EQ(lines, std::vector<std::string>{"Hit Target"});

    testing::internal::CaptureStderr();
    logLine("back on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "back on stderr\n");
}

TEST(Random, SameSeedSameSequenceWithinRange) {
    auto draw = [](unsigned long long seed) {
        seedRandom(seed);
        std::vector<int> values;
        for (int i = 0; i < 1000; ++i) values.push_back(platform::random());
        return values;
    };
    std::vector<int> first = draw(42);
    EXPECT_EQ(draw(42), first);
    EXPECT_NE(draw(43), first);
    // Seeds that differ only in their high half still give different games.
    EXPECT_NE(draw(42ull + (1ull << 32)), first);
    bool highBit = false;
    for (int v : first) {
        ASSERT_GE(v, 0);
        // The upper half of the range starts at 2^30. Among 1000 even draws at least one
        // practically always falls there, unless the generator yields fewer bits.
        highBit = highBit || v >= (1 << 30);
    }
    EXPECT_TRUE(highBit) << "values should use the whole range up to 2^31 - 1";
}

class BundleTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = Bundle::resourceDirectory();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        dir_ = std::filesystem::temp_directory_path() / ("kestrin_bundle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "colors" / "red");
        std::ofstream(dir_ / "shoot.aiff") << "x";
        std::ofstream(dir_ / "colors" / "red" / "body.png") << "x";
        Bundle::setResourceDirectory(dir_.string());
    }
    void TearDown() override {
        Bundle::setResourceDirectory(saved_);
        std::filesystem::remove_all(dir_);
    }
    std::string saved_;
    std::filesystem::path dir_;
};

TEST_F(BundleTest, FindsExistingResourcesByNameAndType) {
    EXPECT_EQ(Bundle::pathForResource("shoot", "aiff"), (dir_ / "shoot.aiff").string());
    EXPECT_EQ(Bundle::pathForResource("colors/red/body", "png"), (dir_ / "colors/red/body.png").string());
    EXPECT_EQ(Bundle::pathForResource("grunt", "aiff"), std::nullopt);
    EXPECT_EQ(Bundle::pathForResource("colors", ""), std::nullopt);  // a folder is no resource
    // Unlike pathForResource, resolve only judges the name and joins it to the folder: this file
    // was never created, yet a path comes back.
    EXPECT_EQ(Bundle::resolve("colors/blue/arm.png"), (dir_ / "colors/blue/arm.png").string());
}

TEST_F(BundleTest, RefusesNamesThatLeaveTheFolderSilently) {
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    // A ".." between slashes is refused even where the path would stay inside the folder, as in
    // "a/../b".
    for (const char* name : {"", "/etc/passwd", "..", "../shoot.aiff", "colors/../../x.png", "colors/..", "a/../b"})
        EXPECT_EQ(Bundle::resolve(name), std::nullopt) << name;
    EXPECT_EQ(Bundle::pathForResource("../shoot", "aiff"), std::nullopt);
    EXPECT_EQ(Bundle::pathForResource("", "aiff"), std::nullopt);
    setLogSink({});
    EXPECT_TRUE(logged.empty());
    // Dots inside a name are harmless.
    EXPECT_TRUE(Bundle::resolve("..hidden/x..png").has_value());
}
