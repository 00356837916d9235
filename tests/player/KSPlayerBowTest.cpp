// The bow: frames and the nocked arrow by power, the bow origin, release, the aim hand-over.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/support/PlayerWorld.h"

using platform::Point;
using platform::Rect;
using platform::UserInfo;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class KSPlayerBow : public PlayerWorld {
protected:
    static std::string shownPath(const KSPlayer& f) {
        auto image = f.bowImageView()->image();
        return image ? image->path() : "";
    }
    static Point fromOrigin(const KSPlayer& f, Point p) { return {p.x - f.frame().x(), p.y - f.frame().y()}; }
};

TEST_F(KSPlayerBow, FrameAndNockedArrowFollowThePower) {
    auto f = red();
    struct Case {
        float requested;
        float power;  // 1.5 times the request
        int entry;
        const char* image;
        float arrowX;  // 14 − power / 20
    } cases[] = {
        {0, 0, 1, "colors/red/bow-02.png", 14},
        {20.f / 1.5f, 20, 2, "colors/red/bow-03.png", 13},
        {260.f / 1.5f, 260, 14, "colors/red/bow-16.png", 1},
        {186, 279, 14, "colors/red/bow-16.png", 0.05f},
        {240, 360, 19, "colors/red/bow-21.png", -4},
        {300, 450, 19, "colors/red/bow-21.png", -8.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        f->setPowerAndAngle(UserInfo{c.requested, 0.f});
        EXPECT_FLOAT_EQ(f->power(), c.power);
        EXPECT_EQ(f->shownFrameIndex(), c.entry);
        EXPECT_EQ(shownPath(*f), c.image);
        EXPECT_NEAR(f->arrowView()->frame().x(), c.arrowX, 1e-4);
        EXPECT_EQ(f->arrowView()->frame().y(), 47);
        EXPECT_EQ(f->arrowView()->frame().size, platform::Size(61, 5));
    }
}

TEST_F(KSPlayerBow, CrossbowIsAlwaysFullyDrawn) {
    auto f = red();
    f->setBowType("crossbow");
    f->updateColor();
    for (float requested : {0.f, 50.f, 300.f}) {
        f->setPowerAndAngle(UserInfo{requested, 0.4f});
        EXPECT_EQ(f->power(), 412.5f);
        EXPECT_EQ(f->shownFrameIndex(), 0);
        EXPECT_EQ(shownPath(*f), "colors/red/crossbow01.png");
        EXPECT_FLOAT_EQ(f->arrowView()->frame().x(), -6.625f);
    }
}

TEST_F(KSPlayerBow, ReleaseAndShowingTheArrowAgain) {
    auto f = red();
    blue();
    f->setPowerAndAngle(UserInfo{200.f, 0.2f});
    KSSoundManager::stopAllSounds();
    int twangs = plays("BowAndArrow1_SS01_20_1");
    auto arm = f->lowerRightArmView()->transform();

    f->setArrowVisible(false);
    EXPECT_TRUE(f->arrowView()->isHidden());
    EXPECT_EQ(f->power(), 0);
    EXPECT_EQ(f->shownFrameIndex(), 5);
    // Hiding the arrow neither moves it nor re-poses the arms.
    EXPECT_FLOAT_EQ(f->arrowView()->frame().x(), 14 - 300.f / 20);
    EXPECT_EQ(f->lowerRightArmView()->transform(), arm);

    f->releaseBow();
    EXPECT_EQ(f->power(), 0);
    EXPECT_EQ(f->shownFrameIndex(), 5);
    EXPECT_EQ(shownPath(*f), "colors/red/bow-06.png");
    EXPECT_EQ(f->arrowView()->frame(), Rect(7, 47, 61, 5));
    EXPECT_NE(f->lowerRightArmView()->transform(), arm) << "the drawing hand comes forward with the string";
    EXPECT_EQ(plays("BowAndArrow1_SS01_20_1"), twangs + 1);
    EXPECT_EQ(KSPlayer::currentPlayer()->color(), "blue");

    f->setArrowVisible(true);
    EXPECT_FALSE(f->arrowView()->isHidden());
    EXPECT_EQ(f->arrowView()->frame(), Rect(7, 47, 61, 5));
}

TEST_F(KSPlayerBow, BowOriginFollowsAimAndDraw) {
    auto f = red();
    struct Case {
        float power, angle;
        Point expected;  // from the figure's origin
    } cases[] = {
        {0, 0, {90, 28.5f}},
        {100, 0, {85, 28.5f}},
        {0, 3 * kPi / 2, {16, -44.5f}},
        {0, kPi, {-52, 34.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.power << " " << c.angle);
        f->setPower(c.power);
        f->setAngle(c.angle);
        Point o = fromOrigin(*f, f->bowOrigin());
        EXPECT_NEAR(o.x, c.expected.x, 1e-4);
        EXPECT_NEAR(o.y, c.expected.y, 1e-4);
    }
}

// The bow origin is a point of the posed bow view: the pose shown on screen and the point where the arrow
// starts must agree for every aim.
TEST_F(KSPlayerBow, BowOriginLiesOnThePosedBow) {
    auto f = red();
    for (float angle : {0.f, 0.7f, 2.f, kPi, 4.2f, 3 * kPi / 2, 5.9f}) {
        for (float requested : {0.f, 120.f, 300.f}) {
            SCOPED_TRACE(testing::Message() << angle << " " << requested);
            f->setPowerAndAngle(UserInfo{requested, angle});
            const auto& view = f->bowView();
            EXPECT_EQ(view->center(), Point(19, 31.5f));
            // The arrow starts 45 points along the nocked arrow, which sits 3 points above the bow's axis.
            Point local{45 - 6 - f->power() / 20, -3};
            Point shown = view->transform().apply(local);
            Point o = fromOrigin(*f, f->bowOrigin());
            EXPECT_NEAR(o.x, 19 + shown.x, 1e-3);
            EXPECT_NEAR(o.y, 31.5f + shown.y, 1e-3);
            float push = 32 + 5 * std::fabs(std::sin(f->angle()));
            Point axis = view->transform().apply({0, 0});
            EXPECT_NEAR(std::hypot(axis.x, axis.y), push, 1e-3);
        }
    }
}

// An aim handed over before the figure loosed its arrow belongs to that shot: it must not draw the bow again.
TEST_F(KSPlayerBow, HandOverArrivingAfterTheReleaseIsDropped) {
    auto f = red();
    blue();
    auto& loop = platform::RunLoop::main();
    f->scheduleAim(UserInfo{100.f, kPi + 0.3f});
    loop.advanceBy(0.05);
    f->setArrowVisible(false);
    f->releaseBow();
    loop.advanceBy(0.1);
    EXPECT_EQ(f->power(), 0);
    EXPECT_EQ(f->shownFrameIndex(), 5);
    EXPECT_EQ(f->arrowView()->frame(), Rect(7, 47, 61, 5));

    // The next aim, handed over after the release, is taken.
    f->scheduleAim(UserInfo{100.f, kPi + 0.3f});
    loop.advanceBy(0.1);
    EXPECT_EQ(f->power(), 150);
    EXPECT_FLOAT_EQ(f->angle(), kPi + 0.3f);
}

// The release cancels the shooter's own pending hand-overs there and then; the other figure's aim still arrives.
TEST_F(KSPlayerBow, ReleaseCancelsOnlyTheShootersPendingHandOvers) {
    auto f = red();
    auto other = blue();
    auto& loop = platform::RunLoop::main();
    for (int i = 0; i < 3; ++i) {
        f->scheduleAim(UserInfo{50.f + 10.f * i, kPi + 0.3f});
        loop.advanceBy(0.02);
    }
    other->scheduleAim(UserInfo{100.f, 0.5f});
    ASSERT_EQ(loop.timerCount(), 4u);
    f->releaseBow();
    EXPECT_EQ(loop.timerCount(), 1u);
    loop.advanceBy(0.2);
    EXPECT_EQ(f->power(), 0);
    EXPECT_EQ(other->power(), 150);
    EXPECT_FLOAT_EQ(other->angle(), 0.5f);
}

// A hand-over that is not finite is not taken: the figure keeps its aim, and its next arrow a finite one.
TEST_F(KSPlayerBow, AnAimThatIsNotFiniteIsNotTaken) {
    auto f = red();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    f->setPowerAndAngle(UserInfo{100.f, kPi + 0.3f});
    const auto pose = f->bowImageView()->transform();
    const std::pair<float, float> cases[] = {{nan, 1}, {100, nan}, {inf, 1}, {100, -inf}};
    for (auto [power, angle] : cases) {
        f->setPowerAndAngle(UserInfo{power, angle});
        EXPECT_EQ(f->power(), 150) << power << " " << angle;
        EXPECT_FLOAT_EQ(f->angle(), kPi + 0.3f) << power << " " << angle;
        EXPECT_EQ(f->bowImageView()->transform(), pose);
    }
}

TEST_F(KSPlayerBow, OnlyAThirdTrueEntryAnimates) {
    struct Case {
        UserInfo aim;
        bool glides;
    } cases[] = {
        {UserInfo{100.f, 0.8f}, false},
        {UserInfo{100.f, 0.8f, false}, false},
        {UserInfo{100.f, 0.8f, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aim.size());
        platform::RunLoop::main().reset();
        KSPlayer::initNewGame();
        auto f = red();
        f->setPowerAndAngle(c.aim);
        // The model values are the new ones at once either way; only what is drawn glides.
        EXPECT_EQ(f->power(), 150);
        EXPECT_EQ(f->shownFrameIndex(), 8);
        EXPECT_EQ(f->bowView()->transform(), f->bowPose(0.8f));
        EXPECT_EQ(f->bowView()->isAnimating(), c.glides);
        EXPECT_EQ(f->arrowView()->isAnimating(), c.glides);
        EXPECT_FALSE(f->lowerRightArmView()->isAnimating());
    }
}

}  // namespace
