// The field's backdrop: wherever the camera can take the view, sky, hills and ground are drawn, and the tiles
// join without a seam.

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "platform/Pixmap.h"
#include "tests/support/MatchFixture.h"

using platform::Pixmap;
using platform::Point;

namespace {

// The farthest points a flight can take the camera to, from the flight model: a full-power arrow (450) loosed
// from the blue figure standing at x 3520, the rightmost place addPlayer can draw, up and to the right at the
// best angle, is followed as far as x 7274; red's full-power arrow from x 190, up and to the left, no further
// than x -3526. The camera keeps the followed point at the screen's centre, 240 from either edge. Vertically the
// view is bounded by the camera's height limit above and by the lowest point an arrow is followed to (y 283)
// below.
constexpr float kFarthestRight = 7273.97f;
constexpr float kFarthestLeft = -3525.97f;
constexpr float kHighest = -1700;  // above the camera's limit: the view shows the top of the sky it allows
constexpr float kLowest = 283.3f;

// A colour no picture of the field uses, put behind the world, so that any gap in the backdrop shows as it.
constexpr platform::Color kEmpty{1, 0, 1, 1};
constexpr uint32_t kEmptyPixel = 0xff00ffff;

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

// How far apart two pixels are in colour: the largest difference of their red, green and blue.
int distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {24, 16, 8}) d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
    return d;
}

}  // namespace

class FieldTest : public MatchFixture {
protected:
    void SetUp() override {
        MatchFixture::SetUp();
        startMatch(Mode::Two);
        match->setBackgroundColor(kEmpty);
    }

    // The screen as drawn with the camera following an arrow at this world point.
    Pixmap viewAt(Point arrow, int scale = 1) {
        match->followArrowAtLocation(arrow);
        return platform::renderOffscreen(*window, scale);
    }

    static int emptyPixels(const Pixmap& p) {
        return static_cast<int>(std::count(p.pixels.begin(), p.pixels.end(), kEmptyPixel));
    }
};

TEST_F(FieldTest, EveryViewTheCameraCanReachIsCoveredByTheBackdrop) {
    // Without the strips the empty colour is what shows: the check below can see a gap.
    match->sky_->setHidden(true);
    match->ground_->setHidden(true);
    ASSERT_GT(emptyPixels(viewAt({kFarthestRight, 100})), 480 * 320 * 9 / 10);
    match->sky_->setHidden(false);
    match->ground_->setHidden(false);

    struct Case {
        const char* where;
        Point arrow;
        int scale;
    } cases[] = {
        {"right end, high", {kFarthestRight, kHighest}, 1},
        {"right end, low", {kFarthestRight, kLowest}, 1},
        {"right end, at scale 2", {kFarthestRight, kLowest}, 2},
        {"right end, at scale 3", {kFarthestRight, kHighest}, 3},
        {"a little inside the right end", {7150.4f, 120}, 1},
        {"left end, high", {kFarthestLeft, kHighest}, 1},
        {"left end, low", {kFarthestLeft, kLowest}, 1},
        {"left end, at scale 2", {kFarthestLeft, kLowest}, 2},
        {"a little inside the left end", {-3410.6f, 120}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(emptyPixels(viewAt(c.arrow, c.scale)), 0) << c.where;

    // And every view in between, at the top and the bottom of the camera's range: half a screen apart, so that
    // each point of the field is seen by two views, at fractional offsets so that the tiles' edges fall between
    // pixels too.
    for (float x = kFarthestLeft; x <= kFarthestRight; x += 239.7f)
        for (float y : {kHighest, kLowest}) EXPECT_EQ(emptyPixels(viewAt({x, y})), 0) << x << ", " << y;
}

TEST_F(FieldTest, FullPowerShotsStayInsideTheCoveredReach) {
    // The flights behind the reach above, flown by the game itself: the best angles reach it, and none passes it.
    figure(1)->setFrame(platform::Rect(3520, 150, 80, 145));
    struct Case {
        const char* name;
        int shooter;
        float angle;
        bool farthest;
    } cases[] = {
        {"blue, the farthest to the right", 1, 5.5133815f, true},
        {"blue, 45 degrees", 1, 7 * std::numbers::pi_v<float> / 4, false},
        {"blue, 40 degrees", 1, 5.5850536f, false},
        {"blue, 50 degrees", 1, 5.4105206f, false},
        {"red, the farthest to the left", 0, 3.9125569f, true},
        {"red, 45 degrees", 0, 5 * std::numbers::pi_v<float> / 4, false},
        {"red, 35 degrees", 0, 3.7524579f, false},
    };
    for (const auto& c : cases) {
        // Whoever is not to shoot passes the turn with an arrow at its feet.
        while (KSPlayer::currentPlayer()->playerId() != c.shooter) {
            match->fireArrow();
            flyOut();
        }
        KSPlayer::currentPlayer()->setPowerAndAngle(platform::UserInfo{300.0f, c.angle});
        match->fireArrow();
        float left = 1e9f, right = -1e9f;
        for (int i = 0; i < 4000 && KSArrow::flyCount() != 0; ++i) {
            advance(0.0125);
            const float followed = 240 - match->gameView_->frame().x();
            left = std::min(left, followed);
            right = std::max(right, followed);
        }
        ASSERT_EQ(KSArrow::flyCount(), 0) << c.name;
        EXPECT_GE(left, kFarthestLeft) << c.name;
        EXPECT_LE(right, kFarthestRight) << c.name;
        if (c.farthest) {
            EXPECT_NEAR(c.shooter == 1 ? right : left, c.shooter == 1 ? kFarthestRight : kFarthestLeft, 0.5f) << c.name;
        }
        EXPECT_EQ(emptyPixels(platform::renderOffscreen(*window, 1)), 0) << c.name << ", where the arrow rests";
    }
}

TEST_F(FieldTest, BeyondTheOldEndTheLandscapeGoesOnAsItDoesATileFurtherIn) {
    // The tiles repeat every 959 points, so a view past the last of the thirteen must show what the view one step
    // further in shows. Only the point where the last tile overlaps the first copy may differ: there the last
    // tile's own edge shows, which the picture draws to match the edge of the next tile within a shade.
    for (float x : {6714.f, 6714.37f, 6900.f, kFarthestRight})
        for (float y : {100.f, 400.f})  // the hills, then the ground
            for (int scale : {1, 2, 3}) {
                const Pixmap beyond = viewAt({x, y}, scale), inside = viewAt({x - 959, y}, scale);
                // The screen columns of world x 6713 to 6714, with a pixel to spare either side.
                const int overlapFrom = static_cast<int>(std::floor((6713 + 240 - x) * scale)) - 1;
                const int overlapTo = static_cast<int>(std::ceil((6714 + 240 - x) * scale));
                int differing = 0;
                double overlapDistance = 0;
                int overlapPixels = 0;
                for (int py = 0; py < beyond.height; ++py)
                    for (int px = 0; px < beyond.width; ++px) {
                        const int d = distance(beyond.at(px, py), inside.at(px, py));
                        if (px >= overlapFrom && px <= overlapTo) {
                            overlapDistance += d;
                            ++overlapPixels;
                        } else if (d != 0) {
                            ++differing;
                        }
                    }
                EXPECT_EQ(differing, 0) << x << ", " << y << " at scale " << scale;
                if (overlapPixels > 0) {
                    EXPECT_LE(overlapDistance / overlapPixels, 2.0) << x << ", " << y << " at scale " << scale;
                }
                EXPECT_EQ(emptyPixels(beyond), 0) << x << ", " << y << " at scale " << scale;
            }
}
