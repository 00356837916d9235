/*
 * Pins down the order in which chained transforms act, the direction of rotation, and which edges
 * belong to a rectangle. Points go through AffineTransform::apply, whole rectangles through
 * applyToRect, and the results are compared with values worked out by hand or by plain
 * trigonometry. Comparisons are exact where the arithmetic comes out even and use a tolerance
 * where sines and cosines bring rounding. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/Geometry.h"
#include "tests/support/PlatformExpect.h"

using namespace platform;

using expect::kPi;

// The bow and the arms are placed with this chain: move to the shoulder, turn, then slide along the arm.
TEST(AffineTransform, TranslateRotateTranslateAppliesTheLastStepFirst) {
    struct Case {
        float tx, ty, angle, k;
        Point p;
    };
    const Case cases[] = {
        {10, 20, kPi / 2, 5, {0, 0}},
        {10, 20, kPi / 2, 5, {1, 2}},
        {-40, 7.5f, 0.3f, 12, {3, -4}},
        {100, 200, -2.5f, -30, {-8, 9}},
    };
    for (const Case& c : cases) {
        // Each call puts its step in front of those already there, so a point is slid by k, then
        // turned, then moved by (tx, ty). In the second case (1, 2) slides to (6, 2), turns to
        // (-2, 6) and lands on (8, 26).
        AffineTransform t = AffineTransform::identity().translated(c.tx, c.ty).rotated(c.angle).translated(c.k, 0);
        double x = c.p.x + c.k, y = c.p.y;
        Point expected{static_cast<float>(c.tx + x * std::cos(c.angle) - y * std::sin(c.angle)),
                       static_cast<float>(c.ty + x * std::sin(c.angle) + y * std::cos(c.angle))};
        expect::near(t.apply(c.p), expected);
        // The free spellings build the same chain.
        EXPECT_EQ(translate(rotate(translate(AffineTransform::identity(), c.tx, c.ty), c.angle), c.k, 0), t);
    }
}

TEST(AffineTransform, GrowingAngleTurnsClockwiseOnTheScreen) {
    // With y downward, a quarter turn takes the point to the right of the origin to the point below it.
    expect::near(AffineTransform::makeRotation(kPi / 2).apply({1, 0}), {0, 1}, 1e-6f);
    AffineTransform r = AffineTransform::makeRotation(0.4f);
    EXPECT_FLOAT_EQ(r.a, std::cos(0.4f));
    EXPECT_FLOAT_EQ(r.b, std::sin(0.4f));
    // The point (1, 0) maps to (a, b) and (0, 1) to (c, d); with y downward the minus sign belongs
    // to c. Swapping the signs of b and c would turn everything the other way.
    EXPECT_FLOAT_EQ(r.c, -std::sin(0.4f));
    EXPECT_FLOAT_EQ(r.d, std::cos(0.4f));
}

TEST(AffineTransform, MirrorThenShift) {
    AffineTransform t = AffineTransform::identity().scaled(-1, 1).translated(-7, 0);
    // The shift acts before the mirror: x becomes -(x - 7) = 7 - x, hence an offset of +7 from a
    // shift of -7.
    EXPECT_EQ(t, (AffineTransform{-1, 0, 0, 1, 7, 0}));
    EXPECT_EQ(t.apply({2, 3}), (Point{5, 3}));
}

TEST(AffineTransform, ConcatAppliesThisFirst) {
    AffineTransform shift = AffineTransform::makeTranslation(10, 0);
    AffineTransform twice = AffineTransform::makeScale(2, 2);
    // Shifted first, (1, 1) goes to (11, 1) and then (22, 2); doubled first, it goes to (2, 2) and
    // then (12, 2).
    EXPECT_EQ(shift.concat(twice).apply({1, 1}), (Point{22, 2}));
    EXPECT_EQ(twice.concat(shift).apply({1, 1}), (Point{12, 2}));
    // translated() is concat with the new step in front.
    EXPECT_EQ(twice.translated(10, 0), shift.concat(twice));
}

TEST(AffineTransform, InvertedUndoesAndSingularGivesIdentity) {
    AffineTransform t = AffineTransform::makeTranslation(30, -12).rotated(0.7f).scaled(-2, 0.5f);
    expect::near(t.concat(t.inverted()), AffineTransform::identity());
    expect::near(t.inverted().apply(t.apply({5, 6})), {5, 6});
    // A zero scale flattens x, so no inverse exists; the identity comes back instead of infinities
    // from dividing by a zero determinant.
    EXPECT_TRUE(AffineTransform::makeScale(0, 3).inverted().isIdentity());
}

TEST(Rect, ContainsLeftAndTopEdgesButNotRightAndBottom) {
    const Rect r(10, 20, 30, 40);
    struct Case {
        Point p;
        bool inside;
    };
    // The ranges are half open: x from 10 up to but not including 40, y from 20 up to but not
    // including 60.
    const Case cases[] = {
        {{10, 20}, true},   {{39.99f, 59.99f}, true}, {{40, 30}, false}, {{20, 60}, false},
        {{9.99f, 30}, false}, {{20, 19.99f}, false},  {{25, 40}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(rectContainsPoint(r, c.p), c.inside) << c.p.x << "," << c.p.y;
    // A rectangle given with a negative size covers the same area as its standard form.
    EXPECT_TRUE(rectContainsPoint(Rect(40, 60, -30, -40), {10, 20}));
    // The given origin becomes the right and bottom corner in standard form, so it lies outside.
    EXPECT_FALSE(rectContainsPoint(Rect(40, 60, -30, -40), {40, 60}));
    // An empty rectangle does not even contain its own origin.
    EXPECT_FALSE(rectContainsPoint(Rect(10, 10, 0, 0), {10, 10}));
}

TEST(Rect, IntersectsNeedsOverlappingArea) {
    const Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.intersects(Rect(9, 9, 5, 5)));
    EXPECT_FALSE(r.intersects(Rect(10, 0, 5, 5)));  // touching edges share no area
    // The negative size spans -5 to 5 on both axes, which overlaps r from 0 to 5.
    EXPECT_TRUE(r.intersects(Rect(5, 5, -10, -10)));
    EXPECT_FALSE(r.intersects(Rect(2, 2, 0, 0)));
}

TEST(ApplyToRect, GivesTheBoxAroundTheTransformedCorners) {
    // A quarter turn maps (x, y) to (-y, x), so the box runs from -145 to 0 across and from 0 to
    // 80 down.
    Rect quarter = applyToRect(AffineTransform::makeRotation(kPi / 2), Rect(0, 0, 80, 145));
    EXPECT_NEAR(quarter.x(), -145, 1e-3);
    EXPECT_NEAR(quarter.y(), 0, 1e-3);
    EXPECT_NEAR(quarter.width(), 145, 1e-3);
    EXPECT_NEAR(quarter.height(), 80, 1e-3);

    // Each corner is the square root of 2 from the origin, and an eighth of a turn puts them all
    // on the axes.
    Rect diamond = applyToRect(AffineTransform::makeRotation(kPi / 4), Rect(-1, -1, 2, 2));
    EXPECT_NEAR(diamond.x(), -std::sqrt(2.f), 1e-5);
    EXPECT_NEAR(diamond.width(), 2 * std::sqrt(2.f), 1e-5);

    // x becomes 7 - x, so the edges 0 and 4 swap to 7 and 3; the box still starts at the smaller
    // one and keeps a positive width.
    EXPECT_EQ(applyToRect(AffineTransform::makeScale(-1, 1).translated(-7, 0), Rect(0, 0, 4, 2)),
              Rect(3, 0, 4, 2));
}
