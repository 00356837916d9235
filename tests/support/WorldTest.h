#pragma once

// The fixture every test fixture builds on: the world reset before the test and again after it, and the log
// captured for the test to read.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "tests/support/TestWorld.h"

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override { testworld::reset(); }

    // How often this very line was logged, and how many lines mention a part.
    int logCount(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
    int logMentions(const std::string& part) const {
        return static_cast<int>(std::count_if(log.begin(), log.end(),
                                              [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }

    std::vector<std::string> log;
};
