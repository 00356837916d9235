// The recorder: a run's touches written as a script that plays back as the very same touches.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/Script.h"
#include "tests/support/DriverFixture.h"

using namespace platform;
using ::testing::HasSubstr;

namespace {

TEST_F(Driver, ARecordedRunPlaysBackAsTheSameTouches) {
    // Times and points that no short fixed number of decimals holds: the replay must have them exactly.
    Options o = headless("0.5 down 10 20\n0.623456789 move 15.123457 25\n1 up 15.123457 24.987654\n1.5 tap 300 200\n");
    o.seed = 99;
    o.record = path("recorded.txt");
    ASSERT_EQ(run(o), 0) << stderr_;
    const auto original = touches_->entries;

    std::ifstream in(path("recorded.txt"));
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    auto recorded = parseScript(text.str(), error);
    ASSERT_TRUE(recorded) << error << "\n" << text.str();
    EXPECT_EQ(recorded->seed, 99u);

    Options replay = headless(text.str());
    ASSERT_EQ(run(replay), 0) << stderr_;
    ASSERT_EQ(touches_->entries.size(), original.size());
    for (size_t i = 0; i < original.size(); ++i) {
        EXPECT_EQ(touches_->entries[i].kind, original[i].kind) << i;
        EXPECT_EQ(touches_->entries[i].time, original[i].time) << i;
        EXPECT_EQ(touches_->entries[i].at, original[i].at) << i;
    }
    EXPECT_EQ(original[1].time, 0.623456789);
    EXPECT_EQ(original[2].at, (Point{15.123457f, 24.987654f}));
}

}  // namespace
