/*
 * Draws a thousand numbers per seed and compares whole sequences, so that a seed repeats its game
 * and another seed does not.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Random.h"

using namespace platform;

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
    // One value of at least 2^30 among the thousand is enough; a generator limited to fewer bits
    // would never give one.
    bool highBit = false;
    for (int v : first) {
        ASSERT_GE(v, 0);
        highBit = highBit || v >= (1 << 30);
    }
    EXPECT_TRUE(highBit) << "values should use the whole range up to 2^31 - 1";
}
