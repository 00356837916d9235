// The window's game clock: real time less the stretches in which the window could not be seen.

#include <gtest/gtest.h>

#include "platform/internal/GameClock.h"

using namespace platform;

namespace {

TEST(GameClock, StandsStillWhileStoppedAndGoesOnWithoutAJump) {
    GameClock clock;
    EXPECT_DOUBLE_EQ(clock.now(3), 3);
    clock.stop(3);
    EXPECT_TRUE(clock.isStopped());
    EXPECT_DOUBLE_EQ(clock.now(50), 3);
    clock.stop(60);  // a second stop keeps the first reading
    EXPECT_DOUBLE_EQ(clock.now(70), 3);
    clock.resume(100);
    EXPECT_FALSE(clock.isStopped());
    EXPECT_DOUBLE_EQ(clock.now(100), 3);
    EXPECT_DOUBLE_EQ(clock.now(101.5), 4.5);
    clock.resume(102);  // resuming a running clock changes nothing
    EXPECT_DOUBLE_EQ(clock.now(102), 5);
    // The stretches add up.
    clock.stop(110);
    clock.resume(111);
    EXPECT_DOUBLE_EQ(clock.now(112), 14);
}

}  // namespace
