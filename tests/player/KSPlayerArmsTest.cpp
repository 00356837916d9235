// The arm rig, read back from the four arm transforms.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/support/PlayerWorld.h"

using platform::AffineTransform;
using platform::Point;

namespace {

constexpr double kPi = std::numbers::pi;

// Where a segment's joint end lies in the figure and which way the segment points. The untransformed arm
// view's centre is (15, 5) and the joint end 12 points left of it.
struct Segment {
    Point joint;
    double theta;
};
// The transform works about the view's centre, so the joint is mapped from there and the centre's
// place in the figure is added. The untransformed arm gives the joint (3, 5) and the angle 0.
Segment segment(const AffineTransform& t) {
    Point joint = t.apply({-12, 0});
    return {{15 + joint.x, 5 + joint.y}, std::atan2(t.b, t.a)};
}

double angleGap(double a, double b) { return std::fabs(std::remainder(a - b, 2 * kPi)); }

bool finite(const AffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}

class KSPlayerArms : public PlayerWorld {
protected:
    // The second figure is made only after the first, which is held in keep so that it stays alive
    // meanwhile.
    std::shared_ptr<KSPlayer> figure(int id) {
        auto r = red();
        if (id == 0) return r;
        keep = r;
        return blue();
    }
    std::shared_ptr<KSPlayer> keep;
};

TEST_F(KSPlayerArms, PosesMatchTheRig) {
    struct Arm {
        // The distance from shoulder to hand, then the directions of the upper and the lower
        // segment in radians.
        double d, upper, lower;
    };
    struct Case {
        const char* name;
        int id;
        const char* bow;
        float angle, power;
        Point shoulderR, shoulderL;
        Arm right, left;
    } cases[] = {
        {"level, at rest", 0, "bow", 0, 0, {5, 32}, {25, 32}, {41.1, 0.378, 2.59}, {27.0, 0.998, 2.25}},
        {"level, full draw", 0, "bow", 0, 450, {5, 32}, {25, 32}, {18.8, 0.962, 1.81}, {27.0, 0.998, 2.25}},
        {"second figure facing left", 1, "bow", float(kPi), 0, {15, 32}, {35, 32}, {30.0, 2.03, 6.89},
         {43.1, 2.72, 6.58}},
        {"crossbow", 0, "crossbow", 0, 412.5f, {5, 32}, {25, 32}, {44.0, 0.328, 2.88}, {40.0, 0.553, 2.66}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KSPlayer::initNewGame();
        auto f = figure(c.id);
        f->setBowType(c.bow);
        f->setAngle(c.angle);
        f->setPower(c.power);
        f->updateArms();
        struct {
            const platform::ImageView& upper;
            const platform::ImageView& lower;
            Point shoulder;
            Arm arm;
        } arms[] = {{*f->upperRightArmView(), *f->lowerRightArmView(), c.shoulderR, c.right},
                    {*f->upperLeftArmView(), *f->lowerLeftArmView(), c.shoulderL, c.left}};
        for (const auto& a : arms) {
            Segment up = segment(a.upper.transform());
            Segment low = segment(a.lower.transform());
            EXPECT_NEAR(up.joint.x, a.shoulder.x, 1e-4);
            EXPECT_NEAR(up.joint.y, a.shoulder.y, 1e-4);
            // The lower segment's joint end is the hand, so this is the reach of the arm. It fits
            // the two angles: in the first row they differ by 2.59 - 0.378 = 2.212, and 2 · 23 ·
            // sin(2.212 / 2) is about 41.1.
            double d = std::hypot(low.joint.x - up.joint.x, low.joint.y - up.joint.y);
            EXPECT_NEAR(d, a.arm.d, 0.05);
            EXPECT_LT(angleGap(up.theta, a.arm.upper), 0.006) << up.theta;
            EXPECT_LT(angleGap(low.theta, a.arm.lower), 0.006) << low.theta;
            // The two 23-point segments meet at the elbow.
            EXPECT_NEAR(up.joint.x + 23 * std::cos(up.theta), low.joint.x + 23 * std::cos(low.theta), 1e-3);
            EXPECT_NEAR(up.joint.y + 23 * std::sin(up.theta), low.joint.y + 23 * std::sin(low.theta), 1e-3);
        }
    }
}

TEST_F(KSPlayerArms, AimIsNormalised) {
    struct Case {
        double given, stored;
    } cases[] = {{2 * kPi + 0.5, 0.5}, {3 * kPi, kPi}, {0.25, 0.25}, {-0.5, -0.5}};
    // Full turns are taken off, so 3π is stored as π, but a negative angle such as -0.5 stays
    // negative. The tolerance leaves room for float rounding.
    auto f = red();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        f->setAngle(static_cast<float>(c.given));
        f->updateArms();
        EXPECT_NEAR(f->angle(), c.stored, 2e-6);
    }
}

// The front arm holds the bow: facing left the right arm's hand is the bow hand, facing right the drawing hand.
TEST_F(KSPlayerArms, FacingFollowsTheAim) {
    auto f = red();
    struct Case {
        double angle;
        bool right;
    } cases[] = {{1.1 * kPi, false}, {1.9 * kPi, true}, {0.4 * kPi, true}, {0.6 * kPi, false}};
    // One figure goes through all the aims, so it has to turn from left to right and back again,
    // not just start out facing the correct way.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        f->setAngle(static_cast<float>(c.angle));
        f->setPower(0);
        f->updateArms();
        Point hand = c.right ? f->bowOrigin(1, 0, true) : f->bowOrigin(7, -5, false);
        Point rightHand = segment(f->lowerRightArmView()->transform()).joint;
        // The frame's origin is taken off because the hand read from the transform is measured
        // within the figure.
        EXPECT_NEAR(rightHand.x, hand.x - f->frame().x(), 1e-3);
        EXPECT_NEAR(rightHand.y, hand.y - f->frame().y(), 1e-3);
    }
}

TEST_F(KSPlayerArms, HandsOutOfReachOrOnTheShoulderStayFinite) {
    auto f = red();
    f->setBowType("crossbow");
    f->setPower(412.5f);
    f->setAngle(static_cast<float>(5 * kPi / 3));
    f->updateArms();
    for (auto* v : {f->upperRightArmView().get(), f->lowerRightArmView().get(), f->upperLeftArmView().get(),
                    f->lowerLeftArmView().get()})
        EXPECT_TRUE(finite(v->transform()));
    // The left hand is 47.9 points from its shoulder: the arm is stretched straight towards it.
    Segment up = segment(f->upperLeftArmView()->transform());
    Segment low = segment(f->lowerLeftArmView()->transform());
    // Two segments reach 2 · 23 = 46 points, 1.9 short of the hand. The lower segment is still
    // placed at the hand itself, so the gap opens at the elbow, and the two segments point in
    // opposite directions.
    EXPECT_NEAR(std::hypot(low.joint.x - up.joint.x, low.joint.y - up.joint.y), 47.9, 0.05);
    EXPECT_LT(angleGap(low.theta, up.theta + kPi), 1e-5);

    f->setBowType("bow");
    f->setPower(1e7f);
    f->updateArms();
    EXPECT_TRUE(finite(f->lowerRightArmView()->transform()));

    // With the hand on the shoulder there is no direction to work out, so the last argument, 0.7,
    // is used for the upper segment and the lower one is turned by π from it.
    auto onShoulder = KSPlayer::solveArm({5, 32}, {5, 32}, 1, 0.7f);
    EXPECT_FLOAT_EQ(onShoulder.upper, 0.7f);
    EXPECT_NEAR(onShoulder.lower, 0.7 + kPi, 1e-6);
    // The hand is 28 points straight below, within reach but with no sideways distance, where a
    // plain slope would divide by zero.
    auto straightBelow = KSPlayer::solveArm({5, 32}, {5, 60}, -1, 0);
    EXPECT_TRUE(std::isfinite(straightBelow.upper) && std::isfinite(straightBelow.lower));
}

}  // namespace
