// The window's frames during a flight, on made-up times: the loop wakes for the arrow's 80 steps a second and
// for the next frame, each wait rounded up to whole milliseconds and a little late, and each frame takes a
// while to draw. Frames must still come at the display's rate, evenly.

#include "platform/internal/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using platform::FramePacer;

namespace {

// The times frames were shown over `seconds` of a flight that changes the screen at every step.
std::vector<double> flightFrames(double refresh, double drawSeconds, double seconds) {
    FramePacer pacer(1.0 / refresh);
    std::mt19937 random(11);
    std::uniform_real_distribution<double> late(0, 0.0004);
    const double step = 1.0 / 80;
    std::vector<double> shown;
    double t = 0, nextStep = step;
    while (t < seconds) {
        // The steps due run first, each moving the arrow and the camera, as the window's loop catches up.
        while (nextStep <= t) nextStep += step;
        bool pending = false;
        if (pacer.due(t)) {
            pacer.shown(t);
            shown.push_back(t);
            t += drawSeconds;
        } else {
            pending = true;
        }
        double wake = nextStep;
        if (pending) wake = std::min(wake, pacer.next());
        // As the window waits: whole milliseconds, one more than the wait, then however late the system is.
        const double waitMs = (wake - t) * 1000;
        if (waitMs > 0) t += (std::floor(waitMs) + 1) / 1000;
        t += late(random);
    }
    return shown;
}

TEST(FramePacerTest, AFlightsFramesComeAtTheDisplaysRateEvenly) {
    // The screen changes at each of the arrow's 80 steps a second, so a display faster than that shows each step
    // once. A frame may be a millisecond early and, with the wait rounded up and the system late, 1.4 ms late.
    struct Case {
        double refresh, drawSeconds;
    } cases[] = {{60, 0.002}, {60, 0.008}, {75, 0.001}, {144, 0.002}};
    for (const Case& c : cases) {
        const std::vector<double> shown = flightFrames(c.refresh, c.drawSeconds, 10);
        const double rate = std::min(c.refresh, 80.0), interval = 1 / rate;
        // Each late wake drifting the grid would lose a frame or more in every ten at 60 Hz.
        EXPECT_NEAR(static_cast<double>(shown.size()), 10 * rate, 0.01 * 10 * rate)
            << c.refresh << " Hz, drawing " << c.drawSeconds;
        double longest = 0, shortest = 1;
        for (size_t i = 1; i < shown.size(); ++i) {
            longest = std::max(longest, shown[i] - shown[i - 1]);
            shortest = std::min(shortest, shown[i] - shown[i - 1]);
        }
        EXPECT_LE(longest, interval + 0.0025) << c.refresh << " Hz";
        EXPECT_GE(shortest, interval - 0.0025) << c.refresh << " Hz: no frame rushed to make up for a late one";
    }
}

TEST(FramePacerTest, AFrameOffTheGridStartsANewOne) {
    FramePacer pacer(0.016);
    EXPECT_TRUE(pacer.due(5.0)) << "the first frame comes at once";
    pacer.shown(5.0);
    EXPECT_FALSE(pacer.due(5.010));
    EXPECT_TRUE(pacer.due(5.0155)) << "a millisecond early counts as on time";
    pacer.shown(5.0155);
    EXPECT_DOUBLE_EQ(pacer.next(), 5.032) << "on time, the grid moves on by one refresh";
    // Idle for a while: the frame that ends it comes at once and the grid starts from it.
    EXPECT_TRUE(pacer.due(9.1234));
    pacer.shown(9.1234);
    EXPECT_DOUBLE_EQ(pacer.next(), 9.1394);
    // More than half a refresh late: no frame rushed after it to make up.
    pacer.shown(9.1394 + 0.009);
    EXPECT_DOUBLE_EQ(pacer.next(), 9.1394 + 0.009 + 0.016);
}

}  // namespace
