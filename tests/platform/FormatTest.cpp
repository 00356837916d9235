/*
 * Checks the exact text that format returns for printf conversions, the extra %@ conversion for
 * strings, and literal percent signs.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Format.h"

using namespace platform;

TEST(Format, PrintfSpecifiersAndObjectStrings) {
    EXPECT_EQ(format("sound file path: %@", std::string("/r/shoot.aiff")), "sound file path: /r/shoot.aiff");
    EXPECT_EQ(format("touch %f,%f", 12.5f, 300.0f), "touch 12.500000,300.000000");
    EXPECT_EQ(format("%d:%02d", 3, 7), "3:07");
    // 3.25 is exact in binary, so this tie rounds to the even digit: 3.2, not 3.3.
    EXPECT_EQ(format("%02.1f", 3.25), "3.2");
    EXPECT_EQ(format("%@ and %@", "colors", std::string("red")), "colors and red");
    EXPECT_EQ(format("100%% sure, %%@ stays"), "100% sure, %@ stays");
    EXPECT_EQ(format("%5@|", std::string("ab")), "   ab|");
    EXPECT_EQ(format("no arguments"), "no arguments");
    std::string longText(5000, 'x');
    EXPECT_EQ(format("%@!", longText), longText + "!");
}
