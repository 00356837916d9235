// The program's entry: what it checks before anything starts, and where the seed comes from.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/Random.h"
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
    const Case cases[] = {
        {unreadable, "no-such-script.txt"},
        {malformed, "script:2: "},
        {noData, "no-such-folder"},
        {badRecord, "rec.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.options), 2) << c.message;
        EXPECT_THAT(stderr_, HasSubstr(c.message));
        EXPECT_EQ(stdout_, "") << c.message;
    }
    EXPECT_EQ(launches_, 0);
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
