/*
 * Checks how a resource name becomes a path below the resource folder, using a temporary folder
 * with two small files. Looking up a name and type needs a file that exists, while resolving a
 * name only builds the path and refuses names that could leave the folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Bundle.h"
#include "platform/Log.h"
#include "tests/support/TestWorld.h"

using namespace platform;

class BundleTest : public testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        // The process id keeps test processes running side by side out of each other's folders.
        dir_ = std::filesystem::temp_directory_path() / ("kestrin_bundle_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "colors" / "red");
        std::ofstream(dir_ / "shoot.aiff") << "x";
        std::ofstream(dir_ / "colors" / "red" / "body.png") << "x";
        Bundle::setResourceDirectory(dir_.string());
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        testworld::reset();
    }
    std::filesystem::path dir_;
};

TEST_F(BundleTest, FindsExistingResourcesByNameAndType) {
    EXPECT_EQ(Bundle::pathForResource("shoot", "aiff"), (dir_ / "shoot.aiff").string());
    EXPECT_EQ(Bundle::pathForResource("colors/red/body", "png"), (dir_ / "colors/red/body.png").string());
    EXPECT_EQ(Bundle::pathForResource("grunt", "aiff"), std::nullopt);
    EXPECT_EQ(Bundle::pathForResource("colors", ""), std::nullopt);  // a folder is no resource
    // No such file was made: resolve answers without looking at the disk.
    EXPECT_EQ(Bundle::resolve("colors/blue/arm.png"), (dir_ / "colors/blue/arm.png").string());
}

TEST_F(BundleTest, RefusesNamesThatLeaveTheFolderSilently) {
    std::vector<std::string> logged;
    setLogSink([&](const std::string& line) { logged.push_back(line); });
    // Some of these, such as a/../b, would end up inside the folder again. Any part that is
    // exactly two dots is refused all the same.
    for (const char* name : {"", "/etc/passwd", "..", "../shoot.aiff", "colors/../../x.png", "colors/..", "a/../b"})
        EXPECT_EQ(Bundle::resolve(name), std::nullopt) << name;
    EXPECT_EQ(Bundle::pathForResource("../shoot", "aiff"), std::nullopt);
    EXPECT_EQ(Bundle::pathForResource("", "aiff"), std::nullopt);
    // The sink holds a reference to the local vector, so it must be replaced before the test
    // returns.
    setLogSink({});
    EXPECT_TRUE(logged.empty());
    // Dots inside a name are harmless.
    EXPECT_TRUE(Bundle::resolve("..hidden/x..png").has_value());
}
