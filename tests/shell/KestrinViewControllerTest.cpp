/*
 * Runs a table of orientation codes through one controller, which must accept 3 and 4 and refuse
 * their neighbours 2 and 5 as well as 0, 1 and -1.
 */
#include <gtest/gtest.h>

#include "shell/KestrinViewController.h"

namespace {

TEST(ViewController, AllowsOnlyTheLandscapeOrientations) {
    KestrinViewController controller;
    const struct {
        int orientation;
        bool allowed;
    } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {-1, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.orientation), c.allowed) << c.orientation;
    }
}

}  // namespace
