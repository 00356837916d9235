// The monkey's share of the test run: a few seeds played in full, and every seed that once failed, as a row,
// so that what it found stays mended.

#include <gtest/gtest.h>

#include "tests/hostile/Monkey.h"

namespace {

struct Row {
    unsigned long long seed;
    long events;
    const char* found;  // what the seed once showed, or why it is here
};

const Row kRows[] = {
    // Before the match's touch gate kept the person's touches off the computer's turn, a drag during its swing
    // made it shoot twice: two arrows in flight at event 1094.
    {1, 1100, "the computer moved twice at once"},
    {101, 4000, "a share of the monkey in every run"},
    {102, 4000, "a share of the monkey in every run"},
    {103, 4000, "a share of the monkey in every run"},
};

TEST(Monkey, EverySeedHoldsEveryCheck) {
    bool reached[6] = {};
    for (const Row& row : kRows) {
        const monkey::Run run = monkey::play(row.seed, row.events);
        ASSERT_FALSE(run.failure) << monkey::describe(*run.failure) << " (" << row.found << ")";
        EXPECT_EQ(run.events, row.events);
        for (int i = 0; i < 6; ++i) reached[i] = reached[i] || run.reached[i];
    }
    // The share is only worth something if it went everywhere.
    const char* const places[] = {"home", "about", "two players", "computer", "practice", "overlay"};
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(reached[i]) << "never reached " << places[i];
}

}  // namespace
