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

// Text typed into a box is written as text lines, and the box's keys as keys, so that the replay types the same.
TEST_F(Driver, TypedTextIsRecordedSoThatItPlaysBackTheSame) {
    std::string box;
    hooks_.keys.typing = [] { return true; };
    hooks_.keys.typeText = [&box](const std::string& utf8) {
        box += utf8;
        return true;
    };
    hooks_.keys.editText = [&box](TextEdit edit) {
        if (edit == TextEdit::Erase && !box.empty()) box.pop_back();
        if (edit == TextEdit::Enter) box += "<enter>";
        return true;
    };
    Options o = headless(
        "0.5 text 'a\\x23b\\'c d'\n"
        "0.6 key Backspace down\n0.7 key Backspace down\n0.8 key Backspace up\n"
        "0.9 key W down\n0.9 key W up\n"  // a key that types brings no text of its own, and is not written
        "1 text '\\xc3\\xa9'\n"
        "1.1 key Return down\n1.2 key Return up\n");
    o.record = path("typed.txt");
    ASSERT_EQ(run(o), 0) << stderr_;
    const std::string typed = box;
    EXPECT_EQ(typed, "a#b'c\xc3\xa9<enter>");

    std::ifstream in(path("typed.txt"));
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("0.5 text 'a\\x23b\\'c d'\n"));
    EXPECT_THAT(text.str(), HasSubstr("0.7 key Backspace down\n0.8 key Backspace up\n"));
    EXPECT_THAT(text.str(), ::testing::Not(HasSubstr("key W")));
    box.clear();
    ASSERT_EQ(run(headless(text.str())), 0) << stderr_;
    EXPECT_EQ(box, typed);
}

}  // namespace
