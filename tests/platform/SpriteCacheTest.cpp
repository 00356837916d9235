// The window's turned and mirrored pictures, drawn as copies of sprites, against the general path's triangles
// drawn at the sprite's placement; and what the cache keeps.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "platform/ImageView.h"
#include "platform/Window.h"
#include "platform/internal/PicturePreparation.h"
#include "platform/internal/PixelTransform.h"
#include "platform/internal/QuadSink.h"
#include "platform/internal/SceneRenderer.h"
#include "platform/internal/SpriteCache.h"
#include "tests/support/TestWorld.h"

using namespace platform;
using platform::render::SpriteCache;

namespace {

constexpr float kPi = 3.14159265f;

// A picture of w by h points at `scale`, with soft edges: its alpha falls off towards the ends and one column
// band is half transparent, so that a sprite holding samples blended onto black shows darker there.
std::shared_ptr<Image> softPicture(int w, int h, int scale) {
    const int pw = w * scale, ph = h * scale;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x) {
            const float edge = std::min({x + 0.5f, pw - x - 0.5f}) / (3.f * scale);
            uint32_t a = edge >= 1 ? 255u : uint32_t(edge * 255);
            if (x > pw / 2 && x < pw / 2 + 2 * scale) a = 128;
            const uint32_t r = 40 + uint32_t(x * 200 / pw), g = 220 - uint32_t(y * 180 / ph), b = (x / scale) % 2 ? 200 : 60;
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = a << 24 | r << 16 | g << 8 | b;
        }
    SDL_Surface* prepared = render::preparePicture(s);
    SDL_FreeSurface(s);
    return std::make_shared<Image>("soft", prepared, pw, ph, scale);
}

struct Target {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<render::SceneRenderer> scene;
    Target(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        renderer = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<render::SceneRenderer>(renderer);
    }
    ~Target() {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    uint32_t at(int x, int y) const {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch)[x] &
               0xffffffu;
    }
    // The largest difference of a channel from another target's pixels, and how many pixels differ at all.
    std::pair<int, int> against(const Target& o) const {
        int worst = 0, differ = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                const uint32_t a = at(x, y), b = o.at(x, y);
                int d = 0;
                for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
                worst = std::max(worst, d);
                differ += d != 0;
            }
        return {worst, differ};
    }
};

// A view that shows its picture with the transform it is given, whatever its own frame.
struct Placed : View {
    std::shared_ptr<Image> image;
    AffineTransform toPixels;
    Rect rect;
    float alpha = 1;
    Placed(std::shared_ptr<Image> i, AffineTransform m, Rect r, float a)
        : View(Rect(0, 0, 1, 1)), image(std::move(i)), toPixels(m), rect(r), alpha(a) {}
    void emitQuads(render::QuadSink& sink, const AffineTransform&, const Rect&, float) const override {
        sink.picture(*this, image, toPixels, rect, alpha);
    }
};

// The screen's ground colour under everything, and the picture on it.
View::Ptr scene(std::shared_ptr<Image> image, const AffineTransform& m, const Rect& r, float alpha) {
    auto root = View::create(Rect(0, 0, 160, 120));
    root->setBackgroundColor(Color(0.2f, 0.55f, 0.35f, 1));
    root->addSubview(std::make_shared<Placed>(std::move(image), m, r, alpha));
    return root;
}

class SpriteCacheTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
};

}  // namespace

TEST_P(SpriteCacheTest, ASpriteShowsWhatTheTrianglesDrawAtItsPlacement) {
    const int scale = GetParam();
    const int w = 160 * scale, h = 120 * scale;
    const SDL_Rect viewport{0, 0, w, h};
    const auto image = softPicture(24, 10, scale);
    const Rect rect(-12, -5, 24, 10);
    const struct {
        const char* name;
        float angle, sx, sy, alpha;
    } cases[] = {{"45 degrees", kPi / 4, 1, 1, 1}, {"just off upright", 1e-4f, 1, 1, 1},
                 {"quarter turn", kPi / 2, 1, 1, 1},     {"half turn", kPi, 1, 1, 1},
                 {"mirrored", 0, -1, 1, 1},              {"mirrored and turned", 2.1f, 1, -1, 1},
                 {"arbitrary", -0.737f, 1, 1, 1},        {"stretched and faded", 0.3f, 1.6f, 0.8f, 0.45f}};
    for (const auto& c : cases) {
        for (const SDL_FPoint at : {SDL_FPoint{61, 47}, SDL_FPoint{80.37f, 33.81f}}) {
            const AffineTransform m = AffineTransform::makeScale(c.sx, c.sy)
                                          .concat(AffineTransform::makeRotation(c.angle))
                                          .concat(AffineTransform::makeScale(float(scale), float(scale)))
                                          .concat(AffineTransform::makeTranslation(at.x * scale, at.y * scale));
            const render::SpritePlacement p = SpriteCache::place(m, rect);
            ASSERT_TRUE(p.usable) << c.name;
            Target fast(w, h), general(w, h);
            general.scene->draw(*scene(image, p.m, rect, c.alpha), float(scale), 0, 0, viewport);
            SDL_RenderFlush(general.renderer);
            fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
            // The first frame draws the triangles at the placement, the second makes the sprite and copies it. SDL's
            // blit and its triangles round a blend differently, by a level at most.
            const auto shown = scene(image, m, rect, c.alpha);
            for (int frame = 0; frame < 2; ++frame) {
                fast.scene->drawIncremental(*shown, float(scale), 0, 0, viewport, true);
                SDL_RenderFlush(fast.renderer);
                const auto [worst, differ] = fast.against(general);
                EXPECT_LE(worst, 2) << c.name << " at " << at.x << ", " << at.y << ", frame " << frame << " ("
                                    << differ << " pixels differ)";
            }
            // An upright placement needs no sprite: it is a copy of the picture itself.
            EXPECT_EQ(fast.scene->sprites().built(), render::isUpright(p.m) ? 0 : 1) << c.name;
        }
    }
}

TEST_P(SpriteCacheTest, StillFiguresKeepTheirSpritesAndATurningArrowMakesOneAStep) {
    // A flight: the camera follows the arrow by fractions of a pixel each frame, past an archer whose turned arm
    // and mirrored cap stand still in the world; the arrow turns a little every frame.
    const int scale = GetParam();
    const int w = 160 * scale, h = 120 * scale;
    const SDL_Rect viewport{0, 0, w, h};
    auto root = Window::create();
    root->setBackgroundColor(Color(0.3f, 0.5f, 0.8f, 1));
    auto world = View::create(Rect(0, 0, 1000, 120));
    root->addSubview(world);
    auto arm = ImageView::create(softPicture(24, 10, scale));
    arm->setFrame(Rect(40, 60, 24, 10));
    arm->setTransform(AffineTransform::makeRotation(0.5f));
    auto cap = ImageView::create(softPicture(6, 8, scale));
    cap->setFrame(Rect(30, 20, 6, 8));
    cap->setTransform(AffineTransform::makeScale(-1, 1));
    auto arrow = ImageView::create(softPicture(30, 4, scale));
    arrow->setFrame(Rect(60, 50, 30, 4));
    for (const auto& v : {arm, cap, arrow}) world->addSubview(v);

    // One window draws each frame on the last, the other draws every frame whole: a sprite that reached past
    // the area its quad is redrawn in would leave a trail in the first.
    Target window(w, h), whole(w, h);
    for (Target* t : {&window, &whole}) t->scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    // The archer alone, a few frames: each of its sprites is made once, in the second frame it shows.
    arrow->setHidden(true);
    for (int i = 0; i < 4; ++i) {
        world->setFrame(Rect(0.43f * float(i), 0, 1000, 120));
        window.scene->drawIncremental(*root, float(scale), 0, 0, viewport, false);
        whole.scene->drawIncremental(*root, float(scale), 0, 0, viewport, true);
        EXPECT_EQ(window.scene->sprites().built(), i == 0 ? 0 : 2) << "the arm and the cap, frame " << i;
    }
    const int stillBuilt = window.scene->sprites().built();
    arrow->setHidden(false);
    const float step = 2 * kPi / SpriteCache::kTurns;
    std::set<long> turns;
    for (int i = 0; i < 120; ++i) {
        const float angle = 0.35f - 0.0061f * float(i);
        turns.insert(std::lround(angle / step));
        arrow->setTransform(AffineTransform::makeRotation(angle));
        arrow->setCenter({75 + 0.93f * float(i), 52 + 0.41f * float(i)});
        world->setFrame(Rect(-0.37f * float(i), 0, 1000, 120));
        window.scene->drawIncremental(*root, float(scale), 0, 0, viewport, false);
        whole.scene->drawIncremental(*root, float(scale), 0, 0, viewport, true);
        SDL_RenderFlush(window.renderer);
        SDL_RenderFlush(whole.renderer);
        // A quad left as it was keeps the triangles it was drawn with, a level or two from its sprite.
        ASSERT_LE(window.against(whole).first, 2) << "frame " << i;
    }
    // The arrow stays a few frames in each step: one sprite each, the first and last step perhaps none.
    EXPECT_LE(window.scene->sprites().built(), stillBuilt + int(turns.size()));
    EXPECT_GE(window.scene->sprites().built(), stillBuilt + int(turns.size()) - 2);

    // The arrow lands out of sight: its sprites go once unused for kFramesKept frames, the archer's stay.
    arrow->setHidden(true);
    for (unsigned long long i = 0; i <= SpriteCache::kFramesKept; ++i) {
        world->setFrame(Rect(-10 - 0.11f * float(i), 0, 1000, 120));
        window.scene->drawIncremental(*root, float(scale), 0, 0, viewport, false);
    }
    EXPECT_EQ(window.scene->sprites().size(), 2u);
    EXPECT_LE(window.scene->sprites().bytes(), SpriteCache::kBudget);
}

TEST_P(SpriteCacheTest, AnArrowTurningEveryFrameFindsItsNextStepMadeBetweenFrames) {
    // An arrow in flight turns a step every frame or two. Between frames the window makes the sprite of the step
    // it is heading for, so that after its first frames it is drawn from sprites, not by its triangles, and shows
    // what the triangles would.
    const int scale = GetParam();
    const int w = 160 * scale, h = 120 * scale;
    const SDL_Rect viewport{0, 0, w, h};
    auto root = Window::create();
    root->setBackgroundColor(Color(0.3f, 0.5f, 0.8f, 1));
    auto arrow = ImageView::create(softPicture(30, 4, scale));
    arrow->setFrame(Rect(60, 50, 30, 4));
    root->addSubview(arrow);
    Target window(w, h), whole(w, h);
    for (Target* t : {&window, &whole}) t->scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const float step = 2 * kPi / SpriteCache::kTurns;
    int missedAfterStart = 0;
    for (int i = 0; i < 60; ++i) {
        arrow->setTransform(AffineTransform::makeRotation(0.9f - step * 0.7f * float(i)));
        arrow->setCenter({75 + 0.9f * float(i), 52 + 0.3f * float(i)});
        const int missed = window.scene->sprites().missed();
        window.scene->drawIncremental(*root, float(scale), 0, 0, viewport, false);
        whole.scene->drawIncremental(*root, float(scale), 0, 0, viewport, true);
        SDL_RenderFlush(window.renderer);
        SDL_RenderFlush(whole.renderer);
        ASSERT_LE(window.against(whole).first, 2) << "frame " << i;
        if (i >= 3) missedAfterStart += window.scene->sprites().missed() - missed;
        window.scene->workAhead();
    }
    EXPECT_EQ(missedAfterStart, 0) << "frames whose arrow was drawn by its triangles";
}

TEST(SpriteCachePlacement, AQuadStandsWithinHalfATurnStepAndHalfAPixelOfItsOwnPlace) {
    // The rule the sprites keep: the turn rounds to the nearest of kTurns steps about the rectangle's centre,
    // the sides keep their lengths, the first corner lands on the nearest whole pixel, and quarter turns are
    // exact.
    const Rect r(-30, -8, 60, 16);
    const float step = 2 * kPi / SpriteCache::kTurns;
    for (float angle : {0.f, 0.0049f, 0.0123f, -0.3f, 1.f, kPi / 4, kPi / 2, 2.5f, kPi, -2.9f}) {
        for (float sy : {1.f, -1.f}) {
            const AffineTransform m = AffineTransform::makeScale(2, 2 * sy)
                                          .concat(AffineTransform::makeRotation(angle))
                                          .concat(AffineTransform::makeTranslation(100.3f, 50.71f));
            const render::SpritePlacement p = SpriteCache::place(m, r);
            ASSERT_TRUE(p.usable);
            // The diagonals, where SDL's rotation falls between texels, a hair further.
            const float turned = std::atan2(p.m.b, p.m.a);
            const int bucket = int(std::lround(angle / step));
            const float hair = bucket % (SpriteCache::kTurns / 8) == 0 && bucket % (SpriteCache::kTurns / 4) != 0 ? 1e-3f : 0;
            EXPECT_LE(std::fabs(std::remainder(turned - angle, 2 * kPi)), step / 2 + hair + 1e-5f) << angle;
            EXPECT_NEAR(std::remainder(turned - hair, step), 0, 1e-5f) << angle;
            EXPECT_NEAR(std::hypot(p.m.a, p.m.b), 2, 1e-5f);
            EXPECT_NEAR(std::hypot(p.m.c, p.m.d), 2, 1e-5f);
            EXPECT_NEAR(p.m.a * p.m.d - p.m.b * p.m.c, 4 * sy, 1e-4f) << "mirrored as the quad is";
            const SDL_FPoint corner = render::map(p.m, r.minX(), r.minY());
            EXPECT_NEAR(corner.x, float(p.x), 1e-3f);
            EXPECT_NEAR(corner.y, float(p.y), 1e-3f);
            // Turned about the centre: the centre moves only by the snap of the corner.
            const SDL_FPoint was = render::map(m, 0, 0), now = render::map(p.m, 0, 0);
            EXPECT_LE(std::fabs(now.x - was.x), 0.5f + 1e-3f);
            EXPECT_LE(std::fabs(now.y - was.y), 0.5f + 1e-3f);
        }
    }
    // Quarter turns hold exact zeros, so that SDL copies them texel for pixel.
    for (float angle : {kPi / 2, kPi, -kPi / 2}) {
        const render::SpritePlacement p = SpriteCache::place(AffineTransform::makeRotation(angle), r);
        EXPECT_TRUE(p.m.a == 0 || p.m.b == 0) << angle;
    }
    // A sheared quad keeps to the triangles.
    EXPECT_FALSE(SpriteCache::place({1, 0, 0.5f, 1, 0, 0}, r).usable);
}

INSTANTIATE_TEST_SUITE_P(Scales, SpriteCacheTest, ::testing::Values(1, 3));
