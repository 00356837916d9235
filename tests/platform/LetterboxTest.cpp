// Where the 480 × 320 screen sits in windows of every shape, and the first window's size.

#include <gtest/gtest.h>

#include "platform/Geometry.h"
#include "platform/internal/Letterbox.h"

using namespace platform;

namespace {

TEST(Letterbox, TheScreenFitsTheWindowCentredWithoutDistortion) {
    struct Case {
        int w, h;
        float scale;
        SDL_Rect box;
    };
    // The smaller of the two ratios decides: 1440 × 1440 allows 3 across and 4.5 down, so the
    // scale is 3, the picture is 1440 × 960, and the 480 pixels left over split into 240 above and
    // 240 below.
    const Case cases[] = {
        {480, 320, 1, {0, 0, 480, 320}},
        {960, 320, 1, {240, 0, 480, 320}},
        {1440, 1440, 3, {0, 240, 1440, 960}},
        {720, 480, 1.5f, {0, 0, 720, 480}},
    };
    for (const Case& c : cases) {
        render::Letterbox l = render::fitScreen(c.w, c.h);
        EXPECT_FLOAT_EQ(l.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(l.box.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_EQ(l.box.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_EQ(l.box.w, c.box.w) << c.w << "x" << c.h;
        EXPECT_EQ(l.box.h, c.box.h) << c.w << "x" << c.h;
    }
    render::Letterbox wide = render::fitScreen(960, 320);
    // The box covers x 240 to 719 here, so its last pixel maps to 479 and pixel 720 already gives
    // no point.
    EXPECT_EQ(wide.toScreen(240, 0), (Point{0, 0}));
    EXPECT_EQ(wide.toScreen(719, 319), (Point{479, 319}));
    EXPECT_FALSE(wide.toScreen(239, 10)) << "in the bar";
    EXPECT_FALSE(wide.toScreen(720, 10)) << "the right edge is outside";
    render::Letterbox tall = render::fitScreen(1440, 1440);
    EXPECT_EQ(tall.toScreen(720, 720), (Point{240, 160}));
    EXPECT_FALSE(tall.toScreen(720, 100));
}

TEST(Letterbox, TheFirstWindowIsTheLargestWholeScaleThatFits) {
    struct Case {
        int w, h, scale;
    };
    // Room is left over: 1440 × 960 would go into 1920 × 1080, yet 2 is wanted, not 3. A display
    // smaller than the screen, 300 × 200, still gets 1, so the scale does not fall to zero.
    const Case cases[] = {{1920, 1080, 2}, {3840, 2160, 5}, {2560, 1600, 4}, {800, 600, 1}, {300, 200, 1}, {1366, 768, 2}};
    for (const Case& c : cases) EXPECT_EQ(render::firstWindowScale(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

}  // namespace
