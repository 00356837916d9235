// How the computer aims at Easy, Hard and Master: the flight it tries out is the arrow's own, each level's shot
// from a given distance and last miss, Hard closing in over its corrections, Master striking within two shots in
// real matches, Easy rarely striking at all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "match/KSComputerAim.h"
#include "shell/StateLine.h"
#include "tests/support/FakeMatch.h"
#include "tests/support/FlightWorld.h"
#include "tests/support/MatchFixture.h"

using platform::Point;
using platform::Rect;
using Level = KSComputerLevel;

namespace {

constexpr double kPi = std::numbers::pi;

// The person's figure stands `distance` to the left of a bow that looses every arrow from the same point, about
// where the blue figure's bow holds it.
struct Field {
    float distance;
    bool crossbow = false;
    static constexpr Point kBow{3000, 180};
    Rect person() const { return Rect(kBow.x - distance - 20, 150, 40, 112); }
    KSComputerAim aim() const {
        return KSComputerAim([](float, float) { return kBow; }, {person()}, 0, crossbow);
    }
};

// What a shot does: strikes the person, or comes down short or long, by how far from the middle of the figure.
struct Outcome {
    bool struck;
    float beyond;  // where it came down (or would have), along the shot from the figure's middle
};
Outcome outcome(const KSComputerAim& aim, KSComputerAim::Shot shot) {
    return {aim.fall(shot).struck.has_value(), aim.reach(shot)};
}

// The same fraction every time.
KSComputerAim::Random always(float u) {
    return [u] { return u; };
}

// A small generator of its own, so that the pure tests need no world.
struct Draws {
    unsigned state;
    float operator()() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f;
    }
};

}  // namespace

class ComputerAimFlight : public FlightWorld {
protected:
    void SetUp() override {
        FlightWorld::SetUp();
        FakeMatch::makeCurrent(match);
    }
    std::shared_ptr<FakeMatch> match = std::make_shared<FakeMatch>();
};

TEST_F(ComputerAimFlight, TheTriedOutFlightIsTheArrowsOwnToTheLastStep) {
    const Point from{100, 180};
    // The target stands where a shot of 330 up and to the right comes down, so that shot and its near
    // neighbours strike it and the others land in the grass.
    const float lands = KSComputerAim::fly(from, 330, static_cast<float>(kPi * 1.8), {}).rest.x;
    auto target = std::make_shared<FakeTarget>(Rect(lands - 20, 150, 40, 112));
    match->targets = {target};
    struct Case {
        float power, angle;
    } cases[] = {{330, static_cast<float>(kPi * 1.8)},  {334, static_cast<float>(kPi * 1.8)},
                 {420, static_cast<float>(kPi * 1.85)}, {300, static_cast<float>(kPi * 1.9)},
                 {200, 0},                              {450, static_cast<float>(kPi * 1.6)}};
    bool someStruck = false, someMissed = false;
    for (const Case& c : cases) {
        const KSComputerAim::Fall tried = KSComputerAim::fly(from, c.power, c.angle, {target->rect});
        const size_t hitsBefore = target->hits.size();
        auto arrow = match->loose(from, c.power, c.angle);
        for (int i = 0; i < 2000 && arrow->isFlying(); ++i) advanceTicks(1);
        ASSERT_FALSE(arrow->isFlying());
        EXPECT_EQ(arrow->trackedPoint(), tried.rest) << c.power << " " << c.angle;
        EXPECT_EQ(target->hits.size() > hitsBefore, tried.struck.has_value()) << c.power << " " << c.angle;
        (tried.struck ? someStruck : someMissed) = true;
    }
    EXPECT_TRUE(someStruck && someMissed) << "the table tries both";
}

// Each level's shot from a given state: the distance between the figures and what its last arrow did.
TEST(ComputerAimChoice, EachLevelsShotFromTheDistanceAndTheLastMiss) {
    enum class Expect { Strikes, Short, Long };
    struct Case {
        Level level;
        float distance;
        std::optional<float> lastFell;  // how far beyond the middle the last arrow fell (negative: short)
        float u;                        // every random draw
        Expect expect;
        float atLeast = 0, atMost = 1e9f;  // how far it misses by, from the middle of the figure
        bool crossbow = false;
    } cases[] = {
        // Easy sees the direction and guesses the strength, far off either way, whatever its last arrow did.
        {Level::Easy, 2300, {}, 0.95f, Expect::Long, 600, 1300},
        {Level::Easy, 3300, {}, 0.05f, Expect::Short, 900, 1700},
        {Level::Easy, 2800, -500, 0.95f, Expect::Long, 700, 1500},
        {Level::Easy, 2800, 500, 0.05f, Expect::Short, 700, 1500},
        // Hard's first shot is well short or well long.
        {Level::Hard, 2300, {}, 0.6f, Expect::Long, 300, 750},
        {Level::Hard, 3300, {}, 0.3f, Expect::Short, 300, 750},
        // Then it corrects by about as far as it missed: from 400 short or long to a strike.
        {Level::Hard, 2300, -400, 0.5f, Expect::Strikes},
        {Level::Hard, 3300, 400, 0.5f, Expect::Strikes},
        // Too much, and the short miss becomes a long one; too little, and it is still short.
        {Level::Hard, 2800, -400, 0.95f, Expect::Long, 100, 400},
        {Level::Hard, 2800, -400, 0.05f, Expect::Short, 250, 600},
        // Master strikes at its first shot and after a miss either way, near or far, with a bow or a crossbow.
        {Level::Master, 2300, {}, 0.5f, Expect::Strikes},
        {Level::Master, 3300, {}, 0.9f, Expect::Strikes},
        {Level::Master, 2800, -150, 0.1f, Expect::Strikes},
        {Level::Master, 2800, 150, 0.9f, Expect::Strikes},
        {Level::Master, 2600, {}, 0.5f, Expect::Strikes, 0, 1e9f, true},
    };
    for (const Case& c : cases) {
        const Field field{c.distance, c.crossbow};
        const KSComputerAim aim = field.aim();
        KSComputerAim::Memory memory;
        std::string what = std::string(computerLevelName(c.level)) + " at " + std::to_string(c.distance) +
                           (c.lastFell ? " after " + std::to_string(*c.lastFell) : " first") + " u " +
                           std::to_string(c.u);
        if (c.lastFell) {
            // It meant that last shot to come down where it did.
            memory.meant = *c.lastFell;
            memory.fell = *c.lastFell;
            memory.middle = aim.band(static_cast<float>(35 * kPi / 180))->middle();
        }
        const KSComputerAim::Shot shot = aim.choose(c.level, memory, always(c.u));
        // Always towards the person: up and to the left, within the drag's reach.
        EXPECT_GT(shot.angle, kPi) << what;
        EXPECT_LT(shot.angle, 1.5 * kPi) << what;
        EXPECT_GE(shot.power, 1) << what;
        EXPECT_LE(shot.power, 300) << what;
        const Outcome o = outcome(aim, shot);
        switch (c.expect) {
            case Expect::Strikes: EXPECT_TRUE(o.struck) << what << ": came down at " << o.beyond; break;
            case Expect::Short:
                EXPECT_FALSE(o.struck) << what;
                EXPECT_LE(-o.beyond, c.atMost) << what;
                EXPECT_GE(-o.beyond, c.atLeast) << what;
                break;
            case Expect::Long:
                EXPECT_FALSE(o.struck) << what;
                EXPECT_LE(o.beyond, c.atMost) << what;
                EXPECT_GE(o.beyond, c.atLeast) << what;
                break;
        }
    }
}

TEST(ComputerAimChoice, EasyIgnoresWhereItsLastArrowFell) {
    const KSComputerAim aim = Field{2800}.aim();
    KSComputerAim::Memory none, shortMiss, longMiss;
    shortMiss.fell = -600;
    longMiss.fell = 600;
    const auto a = aim.choose(Level::Easy, none, Draws{7});
    const auto b = aim.choose(Level::Easy, shortMiss, Draws{7});
    const auto c = aim.choose(Level::Easy, longMiss, Draws{7});
    EXPECT_EQ(a.power, b.power);
    EXPECT_EQ(a.power, c.power);
    EXPECT_EQ(a.angle, c.angle);
}

TEST(ComputerAimChoice, TheBandOfStrikesLiesAroundTheFigureAndReachesFartherBeyondIt) {
    for (float distance : {2300.f, 2800.f, 3300.f}) {
        const KSComputerAim aim = Field{distance}.aim();
        const auto band = aim.band(static_cast<float>(35 * kPi / 180));
        ASSERT_TRUE(band) << distance;
        // A shot must come down about at the figure's middle to meet it (its last step before the ground lies a
        // stride nearer), and one well beyond may still meet its head on the way down.
        EXPECT_GT(band->nearest, -20) << distance;
        EXPECT_LT(band->nearest, 20) << distance;
        EXPECT_GT(band->farthest, 100) << distance;
        EXPECT_LT(band->farthest, 250) << distance;
        EXPECT_TRUE(outcome(aim, aim.shotReaching(static_cast<float>(35 * kPi / 180), band->middle())).struck);
    }
}

// Over many matches' worth of shots, Hard's misses come nearer shot by shot, and fall both short and long.
TEST(ComputerAimChoice, HardsErrorShrinksOverItsCorrections) {
    constexpr int kRuns = 300, kShots = 5;
    double meanError[kShots] = {};
    int strikes[kShots] = {};
    int shortMisses = 0, longMisses = 0;
    for (int run = 0; run < kRuns; ++run) {
        const KSComputerAim aim = Field{2300.f + static_cast<float>(run % 11) * 100.f}.aim();
        Draws draws{static_cast<unsigned>(run) * 7919u + 1};
        KSComputerAim::Memory memory;
        for (int shot = 0; shot < kShots; ++shot) {
            const KSComputerAim::Shot s = aim.choose(Level::Hard, memory, std::ref(draws));
            const KSComputerAim::Fall f = aim.fall(s);
            meanError[shot] += std::fabs(memory.meant) / kRuns;
            if (f.struck) {
                ++strikes[shot];
            } else {
                (aim.reach(s) < 0 ? shortMisses : longMisses)++;
            }
            aim.noteFall(memory, f.rest);
        }
    }
    for (int shot = 1; shot < 3; ++shot)
        EXPECT_LT(meanError[shot], meanError[shot - 1] * 0.75) << "shot " << shot + 1;
    EXPECT_EQ(strikes[0], 0) << "the first shot is a guess";
    EXPECT_GT(strikes[2], strikes[1]);
    EXPECT_GT(strikes[kShots - 1], kRuns * 0.4);
    EXPECT_LT(strikes[kShots - 1], kRuns * 0.9) << "it stays a person's aim";
    EXPECT_GT(shortMisses, kRuns / 2);
    EXPECT_GT(longMisses, kRuns / 2);
}

TEST(ComputerAimChoice, EasyRarelyStrikes) {
    int shots = 0, strikes = 0, shortMisses = 0, longMisses = 0;
    for (int run = 0; run < 100; ++run) {
        const KSComputerAim aim = Field{2300.f + static_cast<float>(run % 11) * 100.f}.aim();
        Draws draws{static_cast<unsigned>(run) + 11};
        KSComputerAim::Memory memory;
        for (int shot = 0; shot < 10; ++shot) {
            const KSComputerAim::Shot s = aim.choose(Level::Easy, memory, std::ref(draws));
            const KSComputerAim::Fall f = aim.fall(s);
            ++shots;
            if (f.struck) {
                ++strikes;
            } else {
                (aim.reach(s) < 0 ? shortMisses : longMisses)++;
            }
            aim.noteFall(memory, f.rest);
        }
    }
    EXPECT_LT(strikes, shots / 10);
    EXPECT_GT(strikes, 0) << "rarely is not never";
    EXPECT_GT(shortMisses, shots / 3);
    EXPECT_GT(longMisses, shots / 3);
}

TEST(ComputerAimChoice, AStrikeIsRememberedAsNoMiss) {
    const Field field{2800};
    const KSComputerAim aim = field.aim();
    KSComputerAim::Memory memory;
    memory.middle = 60;
    const Rect r = field.person();
    aim.noteFall(memory, {r.x() + 5, r.y() + 30});
    EXPECT_EQ(memory.fell, 0.f);
    // On the ground before the figure: short by where it lies, from the middle of the band.
    aim.noteFall(memory, {r.x() + r.width() / 2 + 200, 261});
    EXPECT_FLOAT_EQ(*memory.fell, -200 - 60);
    aim.noteFall(memory, {r.x() + r.width() / 2 - 500, 265});
    EXPECT_FLOAT_EQ(*memory.fell, 500 - 60);
}

// Whole matches: the computer's move at a level, in the match as the home screen builds it.
class ComputerLevelMatch : public MatchFixture {
protected:
    // Red shoots into the grass; the turn passes, the computer swings and shoots, and its arrow comes down.
    // Returns the shot the computer chose, and whether red was struck.
    struct Answer {
        float power, angle;
        bool struck;
        Point rest;
    };
    Answer exchange() {
        auto red = figure(0);
        const float before = red->health();
        shoot({300, 200}, {250, 225});
        flyOut();
        // The settling delay, then the computer's swing: its shot half a second after the tenth step.
        passTime(1.2 + 1.5 + 0.05);
        EXPECT_EQ(KSArrow::flyCount(), 1);
        const Answer a{match->targetPower_, match->targetAngle_, false, {}};
        auto arrow = KSArrow::arrowsInFlight().empty() ? nullptr : KSArrow::arrowsInFlight()[0];
        flyOut();
        // The pan back to the person.
        passTime(1.2 + 1.0 + 0.05);
        return {a.power, a.angle, red->health() < before, arrow ? arrow->trackedPoint() : Point{}};
    }
    void startAt(unsigned long long seed, Level level) {
        platform::seedRandom(seed);
        startMatch(Mode::Computer);
        match->setComputerLevel(level);
        advance(0.2);
    }
};

TEST_F(ComputerLevelMatch, TheShotTriedOutIsTheShotLoosed) {
    startAt(3, Level::Hard);
    auto blue = figure(1);
    auto red = figure(0);
    for (int shot = 0; shot < 3; ++shot) {
        const Answer a = exchange();
        // The figure was handed this shot at the tenth step of the swing; the flight the computer tried out for it
        // comes down where the arrow did.
        const KSComputerAim aim([&](float p, float angle) { return blue->launchPoint(p, angle); },
                                {red->hitRect(), blue->hitRect()}, 0, false);
        const KSComputerAim::Fall f = aim.fall({a.power, a.angle});
        EXPECT_NEAR(f.rest.x, a.rest.x, 1.0) << shot;
        EXPECT_NEAR(f.rest.y, a.rest.y, 1.0) << shot;
        EXPECT_EQ(f.struck.has_value(), a.struck) << shot;
    }
}

TEST_F(ComputerLevelMatch, TheLevelsKeepTheSwingTheDelayAndTheTurns) {
    for (Level level : {Level::Easy, Level::Hard, Level::Master}) {
        startAt(5, level);
        auto blue = figure(1);
        shoot({300, 200}, {250, 225});
        flyOut();
        passTime(1.2);
        ASSERT_TRUE(match->isOpponentsMove()) << computerLevelName(level);
        // The move began within the last arrow tick.
        const double t0 = platform::RunLoop::main().now();
        // Ten steps, each a tenth of the way, the last aim in the figure's hands a tenth later; no arrow until
        // half a second after the tenth step.
        passTime(0.9);
        EXPECT_LT(match->targetAnimation_, 1.0f) << computerLevelName(level);
        passTime(0.25);
        EXPECT_EQ(match->targetAnimation_, 1.0000001f) << computerLevelName(level);
        EXPECT_NEAR(blue->power(), 1.5f * match->targetPower_, 1e-2) << computerLevelName(level);
        EXPECT_NEAR(blue->angle(), match->targetAngle_, 1e-5) << computerLevelName(level);
        // A touch in the move does nothing.
        shoot({300, 200}, {250, 225});
        EXPECT_EQ(KSArrow::flyCount(), 0) << computerLevelName(level);
        platform::RunLoop::main().advanceTo(t0 + 1.48);
        EXPECT_EQ(KSArrow::flyCount(), 0) << computerLevelName(level);
        platform::RunLoop::main().advanceTo(t0 + 1.5);
        EXPECT_EQ(KSArrow::flyCount(), 1) << computerLevelName(level);
        EXPECT_FALSE(match->isOpponentsMove()) << computerLevelName(level);
        EXPECT_EQ(KSPlayer::currentPlayer(), figure(0)) << computerLevelName(level);
        flyOut();
        discardMatch();
    }
}

TEST_F(ComputerLevelMatch, MasterStrikesWithinTwoShotsWhereverTheFiguresStand) {
    std::vector<float> places;
    for (unsigned long long seed : {1ull, 2ull, 9ull, 23ull, 40ull, 77ull, 123ull, 999ull}) {
        startAt(seed, Level::Master);
        places.push_back(figure(1)->frame().x());
        bool struck = exchange().struck;
        if (!struck) struck = exchange().struck;
        EXPECT_TRUE(struck) << "seed " << seed << ", blue at " << places.back();
        discardMatch();
    }
    // The seeds put the blue figure near and far.
    EXPECT_GT(*std::max_element(places.begin(), places.end()) - *std::min_element(places.begin(), places.end()),
              400);
}

TEST_F(ComputerLevelMatch, ASeededMatchRepeatsItsShotsAndAnotherSeedDoesNot) {
    auto shots = [this](unsigned long long seed) {
        startAt(seed, Level::Hard);
        std::vector<float> aims;
        for (int i = 0; i < 3; ++i) {
            const Answer a = exchange();
            aims.push_back(a.power);
            aims.push_back(a.angle);
        }
        discardMatch();
        return aims;
    };
    const auto first = shots(17);
    EXPECT_EQ(shots(17), first);
    EXPECT_NE(shots(18), first);
}

TEST_F(ComputerLevelMatch, ClassicStillShootsItsFixedPowerInItsNarrowBand) {
    startAt(4, Level::Classic);
    for (int i = 0; i < 3; ++i) {
        const Answer a = exchange();
        EXPECT_EQ(a.power, 280);
        EXPECT_GE(a.angle, static_cast<float>(1.12 * kPi));
        EXPECT_LE(a.angle, static_cast<float>(1.17 * kPi));
    }
}

TEST_F(ComputerLevelMatch, TheStateLineNamesTheLevelInAMatchAgainstTheComputerOnly) {
    auto computer = [] {
        const std::string line = stateLineJson();
        const size_t at = line.find("\"computer\":");
        return at == std::string::npos ? std::string("<missing>") : line.substr(at + 11, line.find(',', at) - at - 11);
    };
    EXPECT_EQ(computer(), "null") << "no match";
    for (Level level : {Level::Classic, Level::Easy, Level::Hard, Level::Master}) {
        startAt(1, level);
        EXPECT_EQ(computer(), std::string("\"") + computerLevelName(level) + "\"");
        discardMatch();
    }
    startMatch(Mode::Two);
    EXPECT_EQ(computer(), "null");
    discardMatch();
    startMatch(Mode::Practice);
    EXPECT_EQ(computer(), "null");
}
