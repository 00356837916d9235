// The registry, the turn order and the damage a figure takes.

#include <gtest/gtest.h>

#include "tests/support/PlayerWorld.h"

using platform::Point;
using platform::Rect;

namespace {

// The damage tests count plays of these two ids: a blow that leaves health above 0 must add one
// play of the first, and a blow that takes it to 0 or below one play of the second instead.
const char* const kWinded = "VB01_22_03_Grunt_Winded";
const char* const kDeath = "Male_Death_Grunt01";

class KSPlayerHits : public PlayerWorld {};

// The turn has already passed when releaseBow returns, so each expected colour is read straight
// after the call. The oldest figure opens although the newest stands first in the registry, and a
// lone figure is its own successor.
TEST_F(KSPlayerHits, TurnPassesAtEachLaunchInRegistryOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> colors;   // in order of creation
        std::vector<std::string> turns;    // current at the start, then after each launch
    } cases[] = {
        {"two figures alternate, the first one opens", {"red", "blue"}, {"red", "blue", "red", "blue", "red"}},
        {"a lone figure keeps the turn", {"red"}, {"red", "red", "red"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Figures left over from the case before would upset the size check and the ids counted
        // from 0, so each case resets the game and swaps in a new layer.
        KSPlayer::initNewGame();
        layer = platform::View::create();
        for (size_t i = 0; i < c.colors.size(); ++i) {
            auto f = addFigure(Rect(190 + 2400.f * i, 150, 80, 145), c.colors[i]);
            EXPECT_EQ(f->playerId(), static_cast<int>(i));
        }
        // The newest figure stands at the front of the registry.
        auto players = KSPlayer::players();
        ASSERT_EQ(players.size(), c.colors.size());
        EXPECT_EQ(players.front()->color(), c.colors.back());
        EXPECT_EQ(players.back()->color(), c.colors.front());

        ASSERT_TRUE(KSPlayer::currentPlayer());
        EXPECT_EQ(KSPlayer::currentPlayer()->color(), c.turns[0]);
        for (size_t shot = 1; shot < c.turns.size(); ++shot) {
            KSPlayer::currentPlayer()->releaseBow();
            ASSERT_TRUE(KSPlayer::currentPlayer());
            EXPECT_EQ(KSPlayer::currentPlayer()->color(), c.turns[shot]) << "after launch " << shot;
        }
    }
}

TEST_F(KSPlayerHits, RegistryForgetsFiguresTheMatchDropped) {
    auto r = red();
    auto b = blue();
    // The parent view and this pointer both hold the figure, so both must let go before it can be
    // destroyed and drop out of the registry.
    b->removeFromSuperview();
    b.reset();
    ASSERT_EQ(KSPlayer::players().size(), 1u);
    EXPECT_EQ(KSPlayer::currentPlayer(), r);
    // Passing the turn with the other figure gone keeps it with the one that is left.
    r->releaseBow();
    EXPECT_EQ(KSPlayer::currentPlayer(), r);

    layer.reset();
    r.reset();
    EXPECT_TRUE(KSPlayer::players().empty());
    EXPECT_EQ(KSPlayer::currentPlayer(), nullptr);
    layer = platform::View::create();
    KSPlayer::initNewGame();
    EXPECT_EQ(red()->playerId(), 0);
}

// The body view is shifted 7 points left in one figure and 7 right in the other, which puts the
// rectangles at x 183 and 2607. The size comes from the body picture, so that picture has to be
// loaded first.
TEST_F(KSPlayerHits, HitRectangleIsTheBodyCarriedIntoTheField) {
    auto r = red();
    auto b = blue();
    ASSERT_TRUE(r->bodyView()->image());
    platform::Size body = r->bodyView()->image()->size();
    EXPECT_EQ(r->hitRect(), Rect(190 - 7, 150, body.width, body.height));
    EXPECT_EQ(b->hitRect(), Rect(2600 + 7, 150, body.width, body.height));
}

// A head hit costs 50 and a body hit 20. One head hit and three body hits give 100 - 50 - 20 - 20
// - 20 = -10, and the match is told -10, not 0.
TEST_F(KSPlayerHits, DamageSoundsAndReports) {
    const Point head{20, 0};
    const Point body{20, 27};  // the head zone's bottom edge belongs to the body
    struct Case {
        const char* name;
        std::vector<Point> hits;
        std::vector<float> health;
        std::vector<const char*> sound;
    } cases[] = {
        {"two head hits", {head, head}, {50, 0}, {kWinded, kDeath}},
        {"five body hits reach exactly 0", {body, body, body, body, body}, {80, 60, 40, 20, 0},
         {kWinded, kWinded, kWinded, kWinded, kDeath}},
        {"below 0 is passed on unclamped", {head, body, body, body}, {50, 30, 10, -10},
         {kWinded, kWinded, kWinded, kDeath}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KSPlayer::initNewGame();
        match->healthReports.clear();
        auto r = red();
        auto b = blue();
        for (size_t i = 0; i < c.hits.size(); ++i) {
            SCOPED_TRACE(i);
            KSSoundManager::stopAllSounds();
            int winded = plays(kWinded), death = plays(kDeath);
            b->hitPoint(c.hits[i]);
            EXPECT_EQ(b->health(), c.health[i]);
            ASSERT_EQ(match->healthReports.size(), i + 1);
            EXPECT_EQ(match->healthReports.back(), std::make_pair(c.health[i], 1));
            // Wrapping one side in std::string compares the text; two plain char pointers would
            // compare addresses.
            bool dying = std::string(c.sound[i]) == kDeath;
            EXPECT_EQ(plays(kWinded), winded + (dying ? 0 : 1));
            EXPECT_EQ(plays(kDeath), death + (dying ? 1 : 0));
        }
        EXPECT_EQ(r->health(), 100);
    }
}

// The head is the top 27 points of the hit rectangle itself, for both facings: hits near either side of the
// visible head are head hits.
TEST_F(KSPlayerHits, HeadZoneLiesInTheHitRectangleForBothFacings) {
    auto r = red();
    auto b = blue();
    const float w = r->hitRect().width();
    ASSERT_GT(w, 14);
    struct Case {
        Point p;
        float damage;
    } cases[] = {
        {{0, 0}, 50},          {{0.5f, 10}, 50},       {{w - 0.5f, 10}, 50}, {{w - 0.5f, 26.9f}, 50},
        {{w / 2, 27}, 20},     {{w - 0.5f, 27}, 20},   {{0.5f, 60}, 20},
    };
    for (auto& figure : {r, b}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "player " << figure->playerId() << " at " << c.p.x << "," << c.p.y);
            // Four head hits and three body hits take a figure to 100 - 200 - 60 = -160, so each
            // blow is measured as a difference, and a figure already below 0 must still lose the
            // full amount.
            float before = figure->health();
            figure->hitPoint(c.p);
            EXPECT_EQ(before - figure->health(), c.damage);
        }
    }
}

}  // namespace
