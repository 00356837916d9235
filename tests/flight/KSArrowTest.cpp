// Arrow flight: the steps, the ground and the targets, the count of arrows in flight, the end of the shot, and
// arrows of a match that is discarded.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "tests/support/FakeMatch.h"
#include "tests/support/FlightWorld.h"

using platform::Point;
using platform::Rect;

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

class KSArrowFlight : public FlightWorld {
protected:
    void SetUp() override {
        FlightWorld::SetUp();
        FakeMatch::makeCurrent(match);
    }
    // Ticks until the arrow comes to rest (at most ten seconds of flight); returns the time it did.
    double flyToRest(const KSArrow& arrow) {
        for (int i = 0; i < 800 && arrow.isFlying(); ++i) advanceTicks(1);
        EXPECT_FALSE(arrow.isFlying());
        return platform::RunLoop::main().now();
    }
    std::shared_ptr<FakeMatch> match = std::make_shared<FakeMatch>();
};

TEST_F(KSArrowFlight, StepsUnderGravity) {
    auto arrow = match->loose({100, 100}, 200, 0);
    EXPECT_EQ(arrow->velocity(), Point(200, 0));
    EXPECT_EQ(arrow->position(), Point(0, 0));
    struct Step {
        float vy;
        Point position;
    } steps[] = {{2.82485f, {10, 0.1412425f}}, {5.6497f, {20, 0.4237275f}}, {8.47455f, {30, 0.847455f}}};
    for (const auto& s : steps) {
        advanceTicks(1);
        EXPECT_EQ(arrow->velocity().x, 200);
        EXPECT_NEAR(arrow->velocity().y, s.vy, 1e-4);
        EXPECT_NEAR(arrow->position().x, s.position.x, 1e-4);
        EXPECT_NEAR(arrow->position().y, s.position.y, 1e-4);
        // The arrow is drawn where it is, turned along its path, and the camera follows its point.
        const auto& t = arrow->transform();
        EXPECT_EQ(t.tx, arrow->position().x);
        EXPECT_EQ(t.ty, arrow->position().y);
        EXPECT_NEAR(std::atan2(t.b, t.a), std::atan(s.vy / 200), 1e-5);
        ASSERT_FALSE(match->followed.empty());
        EXPECT_EQ(match->followed.back(), arrow->trackedPoint());
    }
    EXPECT_EQ(arrow->counter(), 3);
    EXPECT_EQ(match->followed.size(), 3u);
    EXPECT_NEAR(arrow->trackedPoint().y, 100.847455f, 1e-4);
}

TEST_F(KSArrowFlight, HeadingTurnsWithTheVelocity) {
    struct Case {
        Point v;
        double heading;
    } cases[] = {{{1, 0}, 0},          {{-1, 0}, kPi},          {{0, 1}, kPi / 2}, {{0, -1}, -kPi / 2},
                 {{-1, -1}, 1.25 * kPi}, {{3, -3}, -kPi / 4}, {{0, 0}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v.x << "," << c.v.y);
        EXPECT_NEAR(KSArrow::heading(c.v), c.heading, 1e-6);
    }
    // A shot with no power lies level and stays finite.
    auto arrow = KSArrow::create(Rect(0, 0, 61, 5), "red");
    arrow->setPower(0, 1.0f);
    EXPECT_TRUE(arrow->transform().isIdentity());
    arrow->setPower(100, kPi);
    EXPECT_NEAR(arrow->transform().a, -1, 1e-6);
    EXPECT_NEAR(arrow->transform().b, 0, 1e-6);
}

TEST_F(KSArrowFlight, FlyCountAndTheEndOfTheShot) {
    EXPECT_EQ(KSArrow::flyCount(), 0);
    auto arrow = match->loose({100, 255}, 0, 0);
    EXPECT_EQ(KSArrow::flyCount(), 1);
    EXPECT_EQ(arrow->flyId(), 1);
    KSSoundManager::stopAllSounds();
    int whoosh = plays("Whoosh_Arrow_Feather.8");

    double rest = flyToRest(*arrow);
    EXPECT_EQ(KSArrow::flyCount(), 0);
    EXPECT_EQ(logCount("hit grass"), 1);
    EXPECT_EQ(plays("Whoosh_Arrow_Feather.8"), whoosh + 1);
    // It rests where it was last drawn: the first point on or past the ground line.
    EXPECT_GE(arrow->trackedPoint().y, 260);
    EXPECT_LT(arrow->trackedPoint().y - arrow->velocity().y * 0.05f, 260);
    Point resting = arrow->position();
    // It joins the still field once its last turn has glided to its end, and not while it still turns.
    EXPECT_FALSE(arrow->isRasterized());
    platform::RunLoop::main().advanceTo(rest + 0.3);
    EXPECT_FALSE(arrow->isAnimating());
    EXPECT_TRUE(arrow->isRasterized());

    platform::RunLoop::main().advanceTo(rest + 1.19);
    EXPECT_TRUE(match->shotEnds.empty());
    platform::RunLoop::main().advanceTo(rest + 1.21);
    ASSERT_EQ(match->shotEnds.size(), 1u);
    EXPECT_NEAR(match->shotEnds[0], rest + 1.2, 1e-9);
    platform::RunLoop::main().advanceBy(5);
    EXPECT_EQ(match->shotEnds.size(), 1u);
    EXPECT_EQ(arrow->position(), resting);

    // The next shot rides the same flight timer.
    auto next = match->loose({100, 100}, 100, -0.5f);
    EXPECT_EQ(platform::RunLoop::main().timerCount(), 1u);
    EXPECT_EQ(next->flyId(), 1);
}

TEST_F(KSArrowFlight, StartOnTheGroundRestsAtTheFirstTick) {
    auto arrow = match->loose({100, 260}, 200, -0.3f);
    auto launchTransform = arrow->transform();
    advanceTicks(1);
    EXPECT_FALSE(arrow->isFlying());
    EXPECT_EQ(arrow->counter(), 1);
    EXPECT_EQ(arrow->position(), Point(0, 0));
    EXPECT_EQ(arrow->transform(), launchTransform);
    EXPECT_TRUE(match->followed.empty());
}

// An arrow aimed or loosed with numbers that are not finite would never meet the ground and freeze the match.
// An aim that is not finite gives no speed, so the arrow drops where it was loosed; a position that is not
// finite rests at once. Either is a miss, and the shot ends as any other.
TEST_F(KSArrowFlight, ANonFiniteArrowComesToRestAtOnceAsAMiss) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        Point from;
        float power, angle;
        bool atOnce;
    } cases[] = {{{100, 100}, nan, 0, false}, {{100, 100}, 200, nan, false}, {{100, 100}, inf, -0.5f, false},
                 {{nan, 100}, 200, 0, true},  {{100, -inf}, 200, 0, true},  {{inf, inf}, 100, -1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " power " << c.power << " angle " << c.angle);
        match->shotEnds.clear();
        auto arrow = match->loose(c.from, c.power, c.angle);
        EXPECT_TRUE(std::isfinite(arrow->velocity().x) && std::isfinite(arrow->velocity().y));
        flyToRest(*arrow);
        if (c.atOnce) EXPECT_EQ(arrow->counter(), 1) << "rested at its first tick";
        else EXPECT_EQ(arrow->velocity().x, 0);
        EXPECT_EQ(KSArrow::flyCount(), 0);
        for (Point p : match->followed) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        platform::RunLoop::main().advanceBy(1.3);
        EXPECT_EQ(match->shotEnds.size(), 1u) << "the shot ends";
    }
}

// An arrow falling straight down from (100, y0) at 200: its point after n steps is 10n + 0.1412 n(n+1)/2 below
// the start. From (100, 100) the first point inside [145, 170) is at step 5 (152.12); from (100, 250) the
// second point, 260.14, is past the ground line.
TEST_F(KSArrowFlight, GroundAndTargets) {
    struct Case {
        const char* name;
        float startY;
        std::vector<Rect> targets;
        int struck;  // index of the target that takes the hit, or −1 for the ground
    } cases[] = {
        {"no targets: the ground", 100, {}, -1},
        {"a target on the path", 100, {Rect(90, 145, 20, 25)}, 0},
        {"the first of two that hold the point", 100, {Rect(80, 145, 40, 40), Rect(90, 145, 20, 25)}, 0},
        {"the first in list order, either order", 100, {Rect(90, 145, 20, 25), Rect(80, 145, 40, 40)}, 0},
        {"ground wins over a target at the ground", 250, {Rect(90, 255, 20, 20)}, -1},
        {"a target beside the path", 100, {Rect(101, 100, 50, 200)}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        log.clear();
        match = std::make_shared<FakeMatch>();
        FakeMatch::makeCurrent(match);
        std::vector<std::shared_ptr<FakeTarget>> targets;
        for (const auto& r : c.targets) {
            targets.push_back(std::make_shared<FakeTarget>(r));
            match->targets.push_back(targets.back());
        }
        auto arrow = match->loose({100, c.startY}, 200, kPi / 2);
        double rest = flyToRest(*arrow);
        for (size_t i = 0; i < targets.size(); ++i) {
            if (static_cast<int>(i) == c.struck) {
                ASSERT_EQ(targets[i]->hits.size(), 1u);
                Point hit = targets[i]->hits[0];
                EXPECT_NEAR(hit.x, 100 - c.targets[i].x(), 1e-3);
                EXPECT_NEAR(hit.y, 152.1185f - c.targets[i].y(), 1e-3);
            } else {
                EXPECT_TRUE(targets[i]->hits.empty()) << "target " << i;
            }
        }
        EXPECT_EQ(logCount("Hit Target"), c.struck >= 0 ? 1 : 0);
        EXPECT_EQ(logCount("hit grass"), c.struck >= 0 ? 0 : 1);
        if (c.struck >= 0) {
            EXPECT_NEAR(arrow->trackedPoint().y, 152.1185f, 1e-3);
        }
        EXPECT_EQ(KSArrow::flyCount(), 0);
        platform::RunLoop::main().advanceTo(rest + 1.3);
        EXPECT_EQ(match->shotEnds.size(), 1u);
    }
}

// Two arrows in the air at once (the match never allows it, so the sweep and the camera rule only show here):
// an arrow that comes to rest leaves the list at once, so the one behind it moves into its place and misses
// that tick; and the camera follows only the arrow whose number equals the count in flight.
TEST_F(KSArrowFlight, SweepSkipsTheArrowBehindOneThatComesToRest) {
    // The first falls from just above the ground and lands after a few ticks; the second flies high and level.
    auto first = match->loose({100, 258}, 0, 0);
    auto second = match->loose({1000, 100}, 200, 0);
    EXPECT_EQ(first->flyId(), 1);
    EXPECT_EQ(second->flyId(), 2);
    ASSERT_EQ(KSArrow::flyCount(), 2);

    advanceTicks(1);
    ASSERT_EQ(match->followed.size(), 1u);
    EXPECT_EQ(match->followed.back(), second->trackedPoint()) << "the newest arrow steers the camera";

    while (first->isFlying()) {
        ASSERT_LT(first->counter(), 100);
        EXPECT_EQ(second->counter(), first->counter());
        advanceTicks(1);
    }
    // The tick in which the first came to rest did not reach the second.
    EXPECT_EQ(second->counter(), first->counter() - 1);
    EXPECT_EQ(KSArrow::flyCount(), 1);
    size_t followedWhileBoth = match->followed.size();
    Point before = second->position();

    advanceTicks(1);
    EXPECT_EQ(second->counter(), first->counter());
    EXPECT_NEAR(second->position().x, before.x + 10, 1e-3);
    // Its number (2) is no longer the count in flight (1): nothing steers the camera now.
    EXPECT_EQ(match->followed.size(), followedWhileBoth);
    EXPECT_TRUE(match->shotEnds.empty());
}

// A match that is discarded takes its arrows with it: they leave the flight list, and nothing of them reaches
// the next match, whether the old match goes during the flight or during the settling delay, and whether or
// not something still holds the old arrow.
TEST_F(KSArrowFlight, DiscardedMatchLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool landFirst;     // discard during the 1.2 s after the arrow came to rest
        bool keepOldArrow;  // something outlives the match holding the arrow
    } cases[] = {
        {"mid-flight", false, false},
        {"mid-flight, the arrow held elsewhere", false, true},
        {"during the settling delay", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::RunLoop::main().reset();
        KSArrow::resetForTests();
        auto old = std::make_shared<FakeMatch>();
        FakeMatch::makeCurrent(old);
        std::shared_ptr<KSArrow> held = old->loose({100, 100}, 200, -0.2f);
        std::weak_ptr<KSArrow> oldArrow = held;
        if (!c.keepOldArrow) held.reset();
        if (c.landFirst) {
            ASSERT_FALSE(oldArrow.expired());
            flyToRest(*oldArrow.lock());
            advanceTicks(8);
        } else {
            advanceTicks(5);
        }
        ASSERT_EQ(KSArrow::flyCount(), c.landFirst ? 0 : 1);
        Point stoppedAt = c.keepOldArrow ? held->position() : Point{};

        old.reset();
        auto next = std::make_shared<FakeMatch>();
        FakeMatch::makeCurrent(next);
        // The new match's figure stands right in the old arrow's way.
        auto inTheWay = std::make_shared<FakeTarget>(Rect(0, -2000, 5000, 2250));
        next->targets.push_back(inTheWay);

        EXPECT_EQ(KSArrow::flyCount(), 0);
        EXPECT_TRUE(KSArrow::arrowsInFlight().empty());
        EXPECT_EQ(oldArrow.expired(), !c.keepOldArrow);
        platform::RunLoop::main().advanceBy(3);
        EXPECT_TRUE(next->shotEnds.empty());
        EXPECT_TRUE(next->followed.empty());
        EXPECT_TRUE(inTheWay->hits.empty());
        if (c.keepOldArrow) {
            EXPECT_EQ(held->position(), stoppedAt);
        }

        // The new match's own shot counts from 1 and ends once.
        next->targets.clear();
        auto arrow = next->loose({100, 200}, 100, -0.3f);
        EXPECT_EQ(arrow->flyId(), 1);
        EXPECT_EQ(KSArrow::flyCount(), 1);
        double rest = flyToRest(*arrow);
        EXPECT_FALSE(next->followed.empty());
        platform::RunLoop::main().advanceTo(rest + 1.3);
        EXPECT_EQ(next->shotEnds.size(), 1u);
    }
}

// Loosing takes the nocked arrow off the shooter's bow, releases it and passes the turn.
TEST_F(KSArrowFlight, LoosingReleasesTheShootersBow) {
    auto layer = platform::View::create();
    auto red = KSPlayer::create(Rect(190, 150, 80, 145), "red");
    auto blue = KSPlayer::create(Rect(2600, 150, 80, 145), "blue");
    layer->addSubview(red);
    layer->addSubview(blue);
    red->setPowerAndAngle(platform::UserInfo{100.f, -0.4f});
    auto arrow = match->loose(red->bowOrigin(), red->power(), red->angle());
    EXPECT_TRUE(red->arrowView()->isHidden());
    EXPECT_EQ(red->power(), 0);
    EXPECT_EQ(red->shownFrameIndex(), 5);
    EXPECT_EQ(KSPlayer::currentPlayer(), blue);
    EXPECT_EQ(arrow->power(), 150);
    EXPECT_FLOAT_EQ(arrow->angle(), -0.4f);
}

TEST_F(KSArrowFlight, OnlyTheShootersBowFramesAreDecodedAheadAndNoneWhileTheArrowFlies) {
    auto layer = platform::View::create();
    auto red = KSPlayer::create(Rect(190, 150, 80, 145), "red");
    auto blue = KSPlayer::create(Rect(2600, 150, 80, 145), "blue");
    layer->addSubview(red);
    layer->addSubview(blue);
    auto offered = [&] {
        std::string who;
        for (const auto& f : {red, blue}) {
            const bool held = f->bowFramesHeldBack();
            for (const auto& frame : f->animationImages()) EXPECT_EQ(frame->isHeldBack(), held) << f->color();
            if (!held) who += f->color();
        }
        return who;
    };
    EXPECT_EQ(offered(), "red") << "the first shooter's, for its aim";
    auto arrow = match->loose(red->bowOrigin(), 100, -0.4f);
    EXPECT_EQ(offered(), "") << "nobody aims while the arrow flies";
    flyToRest(*arrow);
    EXPECT_EQ(offered(), "blue") << "the next shooter may aim as soon as the arrow is down";
    // A colour chosen in the overlay brings new frames, which keep the figure's state.
    red->setColor("green");
    red->updateColor();
    EXPECT_EQ(offered(), "blue");
}

}  // namespace

namespace {

// The moments the arrow timer fires, seen as the deadlines the run loop would wake the process for.
std::vector<double> wakeups(double until) {
    platform::RunLoop& loop = platform::RunLoop::main();
    std::vector<double> times;
    while (auto due = loop.nextDeadline()) {
        if (*due > until) break;
        times.push_back(*due);
        loop.runUntil(*due);
    }
    return times;
}

}  // namespace

// With no arrow in the air the arrow timer does not wake the game; the next shot's steps fall on the same 80 Hz
// grid as the first shot's, however long the pause between them.
TEST_F(KSArrowFlight, TheArrowTimerSleepsBetweenShotsAndKeepsItsGrid) {
    platform::RunLoop& loop = platform::RunLoop::main();
    loop.runUntil(0.3);
    const double grid = loop.now();
    auto first = match->loose({100, 200}, 100, -0.3f);
    double landed = flyToRest(*first);
    EXPECT_FALSE(KSArrow::isRunning());
    // Past the end of the shot (1.2 s after the landing), nothing at all wakes the game: this match schedules
    // nothing of its own.
    loop.runUntil(landed + 1.25);
    EXPECT_TRUE(wakeups(landed + 10).empty());
    for (double pause : {1.5031, 2.0, 7.77777}) {
        loop.runUntil(landed + pause);
        const double shot = loop.now();
        auto next = match->loose({100, 200}, 100, -0.3f);
        const std::vector<double> ticks = wakeups(shot + 0.1);
        ASSERT_FALSE(ticks.empty());
        for (double t : ticks) {
            const double slots = (t - grid) / 0.0125;
            EXPECT_NEAR(slots, std::round(slots), 1e-6) << "a tick off the grid after a pause of " << pause;
        }
        EXPECT_LE(ticks.front() - shot, 0.0125 + 1e-9) << "the first step waits at most one slot";
        EXPECT_EQ(ticks.size(), 8u) << "one wakeup a slot";
        landed = flyToRest(*next);
        EXPECT_FALSE(KSArrow::isRunning());
    }
}
