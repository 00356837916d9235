// The program's entry: what it checks before anything starts, and where the seed comes from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Random.h"
#include "platform/Script.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST_F(Driver, BadInputStopsBeforeAnythingStarts) {
    struct Case {
        Options options;
        std::string message;
    };
    Options unreadable;
    unreadable.headless = true;
    unreadable.script = path("no-such-script.txt");
    Options malformed = headless("1 state\n2 fly away\n");
    Options noData = headless("1 state\n");
    noData.dataDir = path("no-such-folder");
    Options badRecord = headless("1 state\n");
    badRecord.record = path("no/such/folder/rec.txt");
    // A script must be a regular file of sensible size: a folder once ran as an empty script, /dev/zero read
    // until memory ran out.
    Options folder = headless("");
    folder.script = dir_.string();
    Options endless = headless("");
    endless.script = "/dev/zero";
    Options huge = headless("");
    huge.script = path("huge.txt");
    { std::ofstream(*huge.script) << "1 state\n"; }
    std::filesystem::resize_file(*huge.script, kLargestScript + 1);
    // The recording would empty the script it is asked to play, however its name is spelled.
    Options overwrite = headless("1 state\n");
    overwrite.record = overwrite.script;
    Options overwriteAnotherWay = headless("1 state\n");
    overwriteAnotherWay.record = path("./") + "/../" + dir_.filename().string() + "/" +
                                 std::filesystem::path(*overwriteAnotherWay.script).filename().string();
    Options fullDisk = headless("1 state\n");
    fullDisk.record = "/dev/full";
    const Case cases[] = {
        {unreadable, "no-such-script.txt"},
        {malformed, "script:2: "},
        {noData, "no-such-folder"},
        {badRecord, "rec.txt"},
        {folder, "--script '" + dir_.string()},
        {endless, "--script '/dev/zero'"},
        {huge, "--script"},
        {overwrite, "--record"},
        {overwriteAnotherWay, "--record"},
        {fullDisk, "--record '/dev/full'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options), 2) << c.message;
        EXPECT_THAT(stderr_, HasSubstr(c.message));
        EXPECT_EQ(stdout_, "") << c.message;
    }
    EXPECT_EQ(launches_, 0);
    for (const Options* o : {&overwrite, &overwriteAnotherWay}) {
        std::ifstream in(*o->script);
        std::string first;
        std::getline(in, first);
        EXPECT_EQ(first, "1 state") << "the script is left as it was";
    }
}

TEST_F(Driver, TheSeedComesFromTheCommandLineElseTheScript) {
    seedRandom(42);
    const int fromFortyTwo = platform::random();
    seedRandom(7);
    const int fromSeven = platform::random();

    Options o = headless("seed 7\n1 state\n");
    ASSERT_EQ(run(o), 0);
    EXPECT_EQ(firstRandom_, fromSeven);
    o.seed = 42;
    ASSERT_EQ(run(o), 0);
    EXPECT_EQ(firstRandom_, fromFortyTwo);
}

}  // namespace
