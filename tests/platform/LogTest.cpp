/*
 * Checks that a logged line has its placeholders filled in and ends with a newline on standard
 * error, that a sink gets the bare line instead, and that an empty sink brings standard error
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Log.h"

using namespace platform;

TEST(Log, WritesOneLineToStandardErrorOrTheSink) {
    testing::internal::CaptureStderr();
    log("hit %@ at %d", std::string("grass"), 260);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "hit grass at 260\n");

    std::vector<std::string> lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    log("Hit Target");
    // The sink refers to the local vector, so it has to be taken out before that goes out of
    // scope.
    setLogSink({});
    EXPECT_EQ(lines, std::vector<std::string>{"Hit Target"});

    testing::internal::CaptureStderr();
    logLine("back on stderr");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "back on stderr\n");
}
