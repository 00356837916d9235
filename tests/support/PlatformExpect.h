/*
 * Each overload compares its two values field by field with non-fatal expectations, so one call
 * can report several wrong fields and the test still runs on. A field passes when it differs by no
 * more than the tolerance.
 */
#pragma once

// Near-equality checks for the platform's geometry values, shared by the platform tests.

#include <gtest/gtest.h>

#include <numbers>

#include "platform/Geometry.h"

namespace expect {

constexpr float kPi = std::numbers::pi_v<float>;

inline void near(platform::Point actual, platform::Point expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void near(const platform::Rect& actual, const platform::Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// Tighter than for points and rectangles because a, b, c and d multiply coordinates: an error of
// 1e-5 in one of them moves a point at 1000 by 0.01.
inline void near(const platform::AffineTransform& t, const platform::AffineTransform& u, float tolerance = 1e-5f) {
    EXPECT_NEAR(t.a, u.a, tolerance);
    EXPECT_NEAR(t.b, u.b, tolerance);
    EXPECT_NEAR(t.c, u.c, tolerance);
    EXPECT_NEAR(t.d, u.d, tolerance);
    EXPECT_NEAR(t.tx, u.tx, tolerance);
    EXPECT_NEAR(t.ty, u.ty, tolerance);
}

}  // namespace expect
