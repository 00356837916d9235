// The window's fast path: rasterized views drawn from kept tiles in the window's pixel format, and quads hidden
// under opaque ones left out, against the general path that draws every view from its pictures.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/Window.h"
#include "platform/internal/PicturePreparation.h"
#include "platform/internal/SceneRenderer.h"
#include "platform/internal/SpriteCache.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// A picture made in memory at `scale`: f gives 0xAARRGGBB for each pixel.
template <class F>
std::shared_ptr<Image> picture(int pw, int ph, int scale, F f) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = f(x, y);
    SDL_Surface* prepared = render::preparePicture(s);
    SDL_FreeSurface(s);
    return std::make_shared<Image>("made", prepared, pw, ph, scale);
}

// A software renderer on a surface of the given format, with its own scene renderer.
struct Target {
    SDL_Surface* surface;
    SDL_Renderer* renderer;
    std::unique_ptr<render::SceneRenderer> scene;
    Target(int w, int h, Uint32 format) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, format);
        renderer = SDL_CreateSoftwareRenderer(surface);
        scene = std::make_unique<render::SceneRenderer>(renderer);
    }
    ~Target() {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
    // The pixel at (x, y) as 0xRRGGBB.
    uint32_t rgb(int x, int y) const {
        const uint32_t p = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                             y * surface->pitch)[x];
        Uint8 r, g, b;
        SDL_GetRGB(p, surface->format, &r, &g, &b);
        return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    }
};

int channelDifference(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// The window draws a turned picture from a copy turned by a whole step of SpriteCache::kTurns with its first
// corner on a whole pixel: a view turned by `step` such steps with that corner on the whole point `corner` stands
// where the general path draws it.
void onSpriteStep(View& view, int step, Point corner) {
    const float turn = 2 * 3.14159265f * float(step) / render::SpriteCache::kTurns;
    view.setTransform(AffineTransform::makeRotation(turn));
    const float c = std::cos(turn), s = std::sin(turn);
    const float hw = view.bounds().width() / 2, hh = view.bounds().height() / 2;
    view.setCenter({corner.x + hw * c - hh * s, corner.y + hw * s + hh * c});
}

// A field like the match's: a white screen, a world moved by the camera holding a stretched opaque sky and a
// sun with soft edges (both rasterized), a strip of ground below them (rasterized on its own, as it is not their
// neighbour) and a sprite that moves between them, and a marker fixed on the screen.
struct Field {
    std::shared_ptr<Window> root = Window::create();
    View::Ptr world = View::create(Rect(0, 0, 2000, 400));
    std::shared_ptr<ImageView> sky, sun, ground, sprite;
    explicit Field(int scale) {
        root->setBackgroundColor(Color::white());
        root->addSubview(world);
        // The sky's file is half the pixels it covers, so it is stretched, as the match's sky is.
        sky = ImageView::create(picture(100 * scale, 60 * scale, scale, [scale](int x, int y) {
            return 0xff000000u | (uint32_t(x * 2 / scale) << 16) | (uint32_t(y * 4 / scale) << 8) | 0x80u;
        }));
        sky->setFrame(Rect(-40, -30, 1200, 250.5f));
        sun = ImageView::create(picture(30 * scale, 30 * scale, scale, [scale](int x, int y) {
            const float d = std::hypot(x - 15.f * scale, y - 15.f * scale) / (15.f * scale);
            const uint32_t a = d >= 1 ? 0 : uint32_t((1 - d) * 255);
            return (a << 24) | 0xffd040u;
        }));
        sun->setFrame(Rect(130, 20, 30, 30));
        ground = ImageView::create(picture(50 * scale, 10 * scale, scale, [](int x, int y) {
            return 0xff000000u | (uint32_t(40 + (x * 3) % 60) << 8) | uint32_t(y * 9);
        }));
        ground->setFrame(Rect(-40, 200.25f, 1200, 80));
        sprite = ImageView::create(picture(12 * scale, 4 * scale, scale, [](int, int) { return 0xff802010u; }));
        sprite->setFrame(Rect(200, 150, 12, 4));
        placeSprite(200, 150);
        for (const auto& v : {sky, sun}) {
            v->setRasterized(true);
            world->addSubview(v);
        }
        world->addSubview(sprite);
        ground->setRasterized(true);
        world->addSubview(ground);
        auto marker = View::create(Rect(400, 10, 30, 12));
        marker->setBackgroundColor(Color(0.1f, 0.2f, 0.9f, 0.7f));
        root->addSubview(marker);
    }
    void camera(float x, float y) { world->setFrame(Rect(x, y, 2000, 400)); }
    void placeSprite(float x, float y) { onSpriteStep(*sprite, 25, {x, y}); }
};

class LayerCacheTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
};

// The difference of each pixel's channels between the fast path and the general path drawn with the camera
// rounded to whole pixels, as the fast path places its tiles: each(x, y, difference).
template <class Each>
void compareWithGeneralPath(Field& field, Target& fast, int scale, float cx, float cy, Each each) {
    const int w = 480 * scale, h = 320 * scale;
    Target general(w, h, SDL_PIXELFORMAT_ARGB8888);
    const SDL_Rect viewport{0, 0, w, h};
    field.camera(cx, cy);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false);
    SDL_RenderFlush(fast.renderer);
    field.camera(std::round(cx * scale) / scale, std::round(cy * scale) / scale);
    SDL_SetRenderDrawColor(general.renderer, 0, 0, 0, 255);
    SDL_RenderClear(general.renderer);
    general.scene->draw(*field.root, float(scale), 0, 0, viewport);
    SDL_RenderFlush(general.renderer);
    field.camera(cx, cy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) each(x, y, channelDifference(fast.rgb(x, y), general.rgb(x, y)));
}

// The largest difference of a channel between the two paths; `margin` points at the screen's left and right are
// left out.
int largestDifference(Field& field, Target& fast, int scale, float cx, float cy, int margin = 0) {
    int worst = 0;
    compareWithGeneralPath(field, fast, scale, cx, cy, [&](int x, int, int d) {
        if (x >= margin * scale && x < (480 - margin) * scale) worst = std::max(worst, d);
    });
    return worst;
}

// How many pixels differ by more than 8 of 255 in a channel between the two paths.
int differingPixels(Field& field, Target& fast, int scale, float cx, float cy) {
    int n = 0;
    compareWithGeneralPath(field, fast, scale, cx, cy, [&n](int, int, int d) { n += d > 8; });
    return n;
}

}  // namespace

TEST_P(LayerCacheTest, TilesShowWhatTheGeneralPathDrawsWithTheCameraOnWholePixels) {
    const int scale = GetParam();
    Field field(scale);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    // Still, moved by whole and by fractional pixels, and far enough for new tiles at either side. The sprite
    // between the layers keeps its exact place, so it is left out where the camera is not on whole pixels.
    const struct {
        float x, y;
        bool whole;
    } cameras[] = {{0, 0, true},           {-37, -11, true},        {-36.4f, -10.8f, false}, {-300.5f, 12.25f, false},
                   {-123.3f, 7.7f, false}, {-700, -20, true},       {0, 0, true}};
    for (const auto& c : cameras) {
        field.sprite->setHidden(!c.whole);
        // SDL filters a stretched picture against the edge of the area it is cut to: the tile's edge in the fast
        // path, the screen's in the general one. A channel may differ by a few levels there (8 of 255 at most).
        EXPECT_LE(largestDifference(field, fast, scale, c.x, c.y), 8) << "camera " << c.x << ", " << c.y;
    }
}

TEST_P(LayerCacheTest, AwayFromTheScreensSidesTilesMatchTheGeneralPathAtEveryWholePixelCamera) {
    // SDL cuts a stretched picture that its clip cuts to whole texels of its file and filters against that cut.
    // The general path's cut is the screen's side: where a hard step of the ground's picture (every 20 of its
    // texels) meets the side, the general path holds the edge texel for up to half a texel (12 points at scale 1, 4 at scale 3) and
    // differs from the tiles, which run on smoothly across, by up to 28 of 255 (cameras -120, -280 and -440 at
    // scale 3, -440 at scale 1). The tiles' own cuts lie inside the screen: there the two paths keep within 9
    // of 255, a tile's cut moving a ramp of the ground by a fraction of a texel, and no texel row or column of
    // a tile is lost or doubled, which would differ by a whole step of the picture (up to 57 of 255).
    const int scale = GetParam();
    Field field(scale);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    field.sprite->setHidden(true);
    for (int x = 0; x >= -700; x -= 20) EXPECT_LE(largestDifference(field, fast, scale, float(x), 0, 13), 9) << "camera " << x;
}

TEST_P(LayerCacheTest, BackdropsKeptCompressedDrawTheSameTilesByteForByte) {
    // The sky (stretched) and the ground, opaque and drawn only by tiles, packed against the same field drawn
    // from their textures, at cameras on whole and fractional pixels and far enough for new tiles; the sun,
    // with soft edges, and the turned sprite stay textures either way.
    const int scale = GetParam();
    Field field(scale);
    Target packed(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888), plain(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    packed.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    plain.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    packed.scene->setPackedPictureBytes(0);
    plain.scene->setPackedPictureBytes(~size_t(0));
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    const std::pair<float, float> cameras[] = {{0, 0}, {-37, -11}, {-36.4f, -10.8f}, {-300.5f, 12.25f}, {-123.3f, 7.7f},
                                               {-700, -20}, {-1.f / 3, 0.5f}, {0, 0}};
    for (auto [x, y] : cameras) {
        field.camera(x, y);
        for (Target* t : {&packed, &plain}) {
            t->scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
            SDL_RenderFlush(t->renderer);
        }
        const size_t bytes = static_cast<size_t>(packed.surface->pitch) * packed.surface->h;
        EXPECT_EQ(std::memcmp(packed.surface->pixels, plain.surface->pixels, bytes), 0) << "camera " << x << ", " << y;
    }
    EXPECT_EQ(packed.scene->packedPictureCount(), 2u) << "the sky and the ground";
    EXPECT_EQ(plain.scene->packedPictureCount(), 0u);
}

TEST_P(LayerCacheTest, TilesAreKeptWhileTheLayerIsUnchangedAndRebuiltWhenItChanges) {
    const int scale = GetParam();
    Field field(scale);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    EXPECT_GT(fast.scene->tilesBuilt(), 0);
    // The sprite moves and the camera comes back to where it was: no tile is built again.
    field.placeSprite(254, 168);
    field.camera(-3, 0);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false);
    field.camera(0, 0);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false);
    EXPECT_EQ(fast.scene->tilesBuilt(), 0);
    // The sun moves inside its layer: the layer's tiles are built again, and show it where it now is.
    field.sun->setCenter({300, 60});
    EXPECT_LE(largestDifference(field, fast, scale, 0, 0), 8);
    EXPECT_GT(fast.scene->tilesBuilt(), 0);
}

TEST_P(LayerCacheTest, AFillHiddenUnderOpaqueTilesIsNotDrawn) {
    // Everything of the screen's white that the sky and the ground hide is left out; the white that shows above
    // the sky's top edge is still there.
    const int scale = GetParam();
    Field field(scale);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    field.camera(0, 40);
    SDL_SetRenderDrawColor(fast.renderer, 255, 0, 255, 255);
    SDL_RenderClear(fast.renderer);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    SDL_RenderFlush(fast.renderer);
    EXPECT_EQ(fast.rgb(5, 5), 0xffffffu) << "white above the sky";
    // Where the sky covers the screen, the white fill would have cost a full pass: only the strip above the sky
    // is filled, so a pixel under the sky shows the sky itself.
    const uint32_t underSky = fast.rgb(20 * scale, 40 * scale + 20 * scale);
    EXPECT_NE(underSky, 0xffffffu);
    EXPECT_EQ(underSky >> 24, 0u);
}

TEST_P(LayerCacheTest, ASoftPictureOverAnOpaqueOneLeavesItsTilesOpaque) {
    // The sun's soft edge over the sky is as opaque on screen as the sky: the tiles under it are copied, not
    // blended. SDL's blending into the tile's own alpha rounds such pixels down to 254, which would make every
    // row through the sun a blended row of its tiles.
    const int scale = GetParam();
    Field field(scale);
    for (const auto& v : field.root->subviews())
        if (v != field.world) v->setHidden(true);
    field.ground->setHidden(true);
    field.sprite->setHidden(true);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    field.camera(0, 40);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    EXPECT_EQ(fast.scene->blendedPixels(), 0);
    EXPECT_LE(largestDifference(field, fast, scale, 0, 40), 8);
}

TEST_P(LayerCacheTest, StillSpritesInALayerAreWalkedOnceAndFollowEveryChange) {
    // Spent arrows: tilted sprites lying still in a rasterized run of their own between the sky and the ground.
    const int scale = GetParam();
    Field field(scale);
    auto field2 = View::create(Rect(0, 0, 2000, 400));
    std::vector<View::Ptr> spent;
    for (int i = 0; i < 40; ++i) {
        auto arrow = ImageView::create(picture(20 * scale, 3 * scale, scale, [](int x, int) {
            return x < 3 ? 0xff202020u : 0xffc08040u;
        }));
        arrow->setCenter({float(15 + i * 23), float(250 + (i * 7) % 20)});
        arrow->setTransform(AffineTransform::makeRotation(0.3f + 0.02f * float(i)));
        arrow->setRasterized(true);
        field2->addSubview(arrow);
        spent.push_back(arrow);
    }
    field2->setRasterized(true);
    field.world->insertSubview(field2, field.world->subviews().size() - 1);
    field.sprite->setHidden(true);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);

    EXPECT_LE(largestDifference(field, fast, scale, 0, 0), 8);
    const int walks = fast.scene->layerWalks();
    // The camera travels: the layers move with it, and none of their views is walked again.
    for (float x : {-5.f, -60.f, -300.f, -301.f, 0.f}) EXPECT_LE(largestDifference(field, fast, scale, x, -3), 8) << x;
    EXPECT_EQ(fast.scene->layerWalks(), walks) << "the still layers were walked again";

    // One arrow turns: its layer is walked again, and the tiles show it turned.
    spent[7]->setTransform(AffineTransform::makeRotation(-0.9f));
    EXPECT_LE(largestDifference(field, fast, scale, 0, 0), 8);
    EXPECT_EQ(fast.scene->layerWalks(), walks + 1);

    // An arrow that glides is walked each frame while it moves, and shown where it is on screen at each.
    View::beginAnimations("turn");
    View::setAnimationDuration(1.0);
    spent[3]->setTransform(AffineTransform::makeRotation(1.4f));
    View::commitAnimations();
    for (double t : {0.25, 0.5, 0.75}) {
        RunLoop::main().runUntil(t);
        EXPECT_LE(largestDifference(field, fast, scale, 0, 0), 8) << t;
    }
    EXPECT_EQ(fast.scene->layerWalks(), walks + 4);
    RunLoop::main().runUntil(1.5);
    EXPECT_LE(largestDifference(field, fast, scale, 0, 0), 8) << "its last place";
    const int after = fast.scene->layerWalks();
    EXPECT_LE(largestDifference(field, fast, scale, -20, 0), 8);
    EXPECT_EQ(fast.scene->layerWalks(), after) << "still again once the glide is over";
}

TEST_P(LayerCacheTest, ALayerFixedOnTheScreenBlendsOverTheFieldAsItsPicturesWouldOneByOne) {
    // Health bars: on the screen, over the moving field, opaque bars under glassy outlines that let half the
    // field through at their ends, with nothing between the two bars. Drawn together into tiles over nothing, the
    // soft pixels must still blend onto the field as the pictures would have one after the other: tiles that kept
    // the colour SDL leaves over transparent black (the colour times its coverage) would show those ends darker,
    // by up to a quarter of the scale (64 of 255) for a white outline. SDL's blending rounds at each step, so the
    // two ways may differ by a few levels (4 of 255).
    const int scale = GetParam();
    Field field(scale);
    field.sprite->setHidden(true);
    for (float x : {20.f, 300.f}) {
        auto bar = ImageView::create(picture(150 * scale, 10 * scale, scale, [](int x, int) {
            return 0xff000000u | (uint32_t(200 - x % 50) << 16) | 0x3020u;
        }));
        bar->setFrame(Rect(x + 5, 262, 150, 10));
        auto glass = ImageView::create(picture(160 * scale, 14 * scale, scale, [scale](int x, int y) {
            const bool rim = x < 5 * scale || x >= 155 * scale || y < 2 * scale || y >= 12 * scale;
            const uint32_t a = rim ? 128 + uint32_t(x % 7) * 10 : 90;
            return (a << 24) | 0xf0f0ffu;
        }));
        glass->setFrame(Rect(x, 260, 160, 14));
        for (const auto& v : {bar, glass}) {
            v->setRasterized(true);
            field.root->addSubview(v);
        }
    }
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    for (float x : {0.f, -37.f, -300.f}) EXPECT_LE(largestDifference(field, fast, scale, x, -60), 4) << "camera " << x;
}

TEST_P(LayerCacheTest, ArrowsAtRestJoinTheSkysTilesAndOneComingToRestRebuildsOnlyItsOwn) {
    // The match's field: after the sky, an empty stand for targets, then the arrows, those at rest first and the
    // one in flight last, then the ground. The arrows at rest are kept in the sky's own tiles, copied as opaque
    // as the sky; the one in flight is drawn over them, under the ground, as before. SDL rasterises a tilted arrow
    // a little differently where a tile's edge cuts it: a few pixels there may differ from the general path.
    const int scale = GetParam();
    Field field(scale);
    auto stand = View::create(Rect(0, 0, 2000, 400));
    auto quiver = View::create(Rect(0, 0, 2000, 400));
    std::vector<View::Ptr> arrows;
    for (int i = 0; i < 12; ++i) {
        auto arrow = ImageView::create(picture(20 * scale, 3 * scale, scale, [](int x, int) {
            return x < 3 ? 0xff202020u : 0xffc08040u;
        }));
        arrow->setCenter({float(30 + i * 37), float(120 + (i * 13) % 60)});
        arrow->setTransform(AffineTransform::makeRotation(0.4f + 0.1f * float(i)));
        arrow->setRasterized(i < 11);
        quiver->addSubview(arrow);
        arrows.push_back(arrow);
    }
    // The one in flight stands on a step of the window's sprites, where the general path draws it.
    onSpriteStep(*arrows[11], 61, {430, 140});
    field.sprite->removeFromSuperview();
    quiver->addSubview(field.sprite);
    const size_t ground = field.world->subviews().size() - 1;
    field.world->insertSubview(stand, ground);
    field.world->insertSubview(quiver, ground + 1);
    for (const auto& v : field.root->subviews())
        if (v != field.world) v->setHidden(true);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};

    // Nothing of the arrows at rest is blended: the same pixels are blended with them as without them.
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    const long long blended = fast.scene->blendedPixels();
    for (int i = 0; i < 11; ++i) arrows[size_t(i)]->setHidden(true);
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    EXPECT_EQ(fast.scene->blendedPixels(), blended) << "the arrows at rest were blended";
    for (int i = 0; i < 11; ++i) arrows[size_t(i)]->setHidden(false);
    // Upright, the sprite in flight is placed exactly as in the general path.
    field.sprite->setTransform(AffineTransform::makeRotation(0));
    EXPECT_LE(differingPixels(field, fast, scale, 0, 40), 12 * scale * scale);

    // The arrow that was in flight comes to rest: its tiles are built again, the others are kept.
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    arrows[11]->setRasterized(true);
    EXPECT_LE(differingPixels(field, fast, scale, 0, 40), 12 * scale * scale);
    EXPECT_GT(fast.scene->tilesBuilt(), 0);
    EXPECT_LE(fast.scene->tilesBuilt(), 4) << "the whole screen's tiles were built again";
    // The sprite in flight moves over them without a tile built.
    field.sprite->setCenter({120, 100});
    EXPECT_LE(differingPixels(field, fast, scale, 0, 40), 12 * scale * scale);
    EXPECT_EQ(fast.scene->tilesBuilt(), 0);
    // A target put up on the stand breaks the run: the arrows go back to a layer of their own, still drawn right.
    auto target = View::create(Rect(300, 100, 20, 40));
    target->setBackgroundColor(Color(0.9f, 0.1f, 0.1f, 1));
    stand->addSubview(target);
    EXPECT_LE(differingPixels(field, fast, scale, 0, 40), 12 * scale * scale);
    EXPECT_LE(differingPixels(field, fast, scale, -30, 40), 12 * scale * scale);
}

TEST_P(LayerCacheTest, TextTintedOnceShowsAsTheGeneralPathTintsItInEachCopy) {
    // The match's clock: dark text with a light shadow, over the moving field. The window draws each colour from
    // glyphs made in it, the general path tints white glyphs as it copies them; SDL's two blenders round apart
    // by a few levels (4 of 255).
    const int scale = GetParam();
    Field field(scale);
    field.sprite->setHidden(true);
    auto clock = Label::create(Rect(200, 250, 80, 20));
    clock->setFont("Marker Felt", 16);
    clock->setText("12:34");
    clock->setTextColor(Color(0.1f, 0.05f, 0.3f, 1));
    clock->setShadowColor(Color(1, 0.9f, 0.8f, 0.8f));
    clock->setShadowOffset({0, 1});
    field.root->addSubview(clock);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    for (float x : {0.f, -37.f}) EXPECT_LE(largestDifference(field, fast, scale, x, -60), 4) << "camera " << x;
    clock->setText("12:35");
    EXPECT_LE(largestDifference(field, fast, scale, 0, -60), 4) << "a new text";
}

TEST_P(LayerCacheTest, OutlinedTextShowsAsTheGeneralPathDrawsIt) {
    // The aim readouts: light text in a dark outline over the moving field, each colour made once in the window.
    const int scale = GetParam();
    Field field(scale);
    field.sprite->setHidden(true);
    auto readout = Label::create(Rect(200, 250, 80, 20));
    readout->setFont("Marker Felt-Wide", 13);
    readout->setText("270.0\u02da");
    readout->setTextColor(Color(1, 0.98f, 0.9f, 1));
    readout->setOutlineColor(Color(0.18f, 0.12f, 0.09f, 1));
    readout->setOutlineWidth(1);
    field.root->addSubview(readout);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    for (float x : {0.f, -37.f}) EXPECT_LE(largestDifference(field, fast, scale, x, -60), 4) << "camera " << x;
    readout->setText("300");
    EXPECT_LE(largestDifference(field, fast, scale, 0, -60), 4) << "a new text";
}

TEST_P(LayerCacheTest, ATravellingCameraFindsTheTilesItIsHeadingForBuiltBetweenFrames) {
    const int scale = GetParam();
    Field field(scale);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    // Two windows show the same frames; only one builds ahead. The camera pans left 40 points a frame, as it
    // follows a fast arrow: after the first two frames that one builds nothing in its frames, and shows pixel
    // for pixel what the other does.
    Target ahead(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888), plain(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    ahead.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    plain.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    int builtInFrames = 0, builtAhead = 0;
    for (int i = 0; i < 12; ++i) {
        field.camera(-40.f * float(i), 0);
        for (Target* t : {&ahead, &plain}) {
            t->scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false);
            SDL_RenderFlush(t->renderer);
        }
        if (i >= 2) builtInFrames += ahead.scene->tilesBuilt();
        builtAhead += ahead.scene->buildAhead(100);
        int differ = 0;
        for (int y = 0; y < viewport.h; ++y)
            for (int x = 0; x < viewport.w; ++x) differ += ahead.rgb(x, y) != plain.rgb(x, y);
        EXPECT_EQ(differ, 0) << "frame " << i;
    }
    EXPECT_EQ(builtInFrames, 0);
    EXPECT_GT(builtAhead, 0);
    // A camera that stopped builds the ring of tiles around the screen while it waits, once: then it may set off
    // any way (a shot up and back, say) and find its first frames' tiles built. A screen larger than
    // kRingLargest builds no ring.
    const bool ring = static_cast<long long>(viewport.w) * viewport.h <= render::SceneRenderer::kRingLargest;
    ahead.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    EXPECT_EQ(ahead.scene->buildAhead(100) > 0, ring);
    ahead.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    EXPECT_EQ(ahead.scene->buildAhead(100), 0);
    field.camera(-40.f * 11 + 7, 5);
    ahead.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false);
    if (ring) {
        EXPECT_EQ(ahead.scene->tilesBuilt(), 0);
    }
}

TEST_P(LayerCacheTest, AnIdleScreenCostsNoWalkAndNoPresentWhateverRunsOffScreen) {
    // A window redraws on every wake; these frames come at 60 a second of the run loop's clock for ten seconds.
    const int scale = GetParam();
    Field field(scale);
    Target fast(480 * scale, 320 * scale, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    const SDL_Rect viewport{0, 0, 480 * scale, 320 * scale};
    // A screen behind the one shown, detached from the window, keeps its clouds drifting: a timer moves one
    // 20 times a second and another glides.
    auto behind = View::create(Rect(0, 0, 480, 320));
    auto cloud = View::create(Rect(0, 40, 60, 20));
    auto drifting = View::create(Rect(0, 90, 60, 20));
    cloud->setBackgroundColor(Color::white());
    drifting->setBackgroundColor(Color::white());
    behind->addSubview(cloud);
    behind->addSubview(drifting);
    auto ticker = cloud->schedule(0.05, [&](Timer&) { cloud->setCenter({cloud->center().x + 1, 50}); }, {}, true);
    View::beginAnimations("drift");
    View::setAnimationDuration(30);
    drifting->setCenter({400, 100});
    View::commitAnimations();

    struct Counts {
        int walks = 0, presents = 0, animatingFrames = 0;
    };
    auto run = [&](double seconds) {
        Counts c;
        const int walks = fast.scene->treeWalks();
        const double start = RunLoop::main().now();
        for (int i = 1; i <= int(seconds * 60); ++i) {
            RunLoop::main().runUntil(start + i / 60.0);
            if (fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, false)) ++c.presents;
            if (fast.scene->animating()) ++c.animatingFrames;
        }
        c.walks = fast.scene->treeWalks() - walks;
        return c;
    };
    fast.scene->drawIncremental(*field.root, float(scale), 0, 0, viewport, true);
    Counts idle = run(10);
    EXPECT_EQ(idle.walks, 0);
    EXPECT_EQ(idle.presents, 0);
    EXPECT_EQ(idle.animatingFrames, 0) << "nothing on screen asks for frames";
    EXPECT_GT(cloud->center().x, 150) << "the detached screen's timer did run";

    // A view on screen glides for half a second: a frame each refresh while it moves, one to show where it
    // stopped, then nothing again.
    View::beginAnimations("glide");
    View::setAnimationDuration(0.5);
    field.sprite->setCenter({200, 150});
    View::commitAnimations();
    Counts glide = run(2);
    EXPECT_GE(glide.walks, 29);
    EXPECT_LE(glide.walks, 32);
    EXPECT_EQ(glide.presents, glide.walks);
    // A setter on screen that changes nothing visible walks the tree once and presents nothing.
    field.sprite->setCenter(field.sprite->center());
    Counts same = run(1);
    EXPECT_EQ(same.walks, 1);
    EXPECT_EQ(same.presents, 0);
    ticker->invalidate();
}

INSTANTIATE_TEST_SUITE_P(Scales, LayerCacheTest, ::testing::Values(1, 3));

// In a window of any size the screen's scale is seldom whole, and a stretched picture's tiles must still meet:
// no pixel of the screen's own colour may show through the sky anywhere inside it, at any tile's edge.
TEST(LayerCacheSeams, AStretchedPictureLeavesNoGapBetweenTilesAtFractionalScales) {
    testworld::reset();
    for (float scale : {1.6875f, 2.1f, 1.37f, 2.9375f}) {
        const int pictureScale = int(std::ceil(scale));
        Field field(pictureScale);
        field.root->setBackgroundColor(Color(1, 0, 1, 1));
        field.sprite->setHidden(true);
        const int w = int(std::ceil(480 * scale)), h = int(std::ceil(320 * scale));
        Target fast(w, h, SDL_PIXELFORMAT_RGB888);
        fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
        const SDL_Rect viewport{0, 0, w, h};
        for (float cx : {0.f, -37.3f, -211.6f}) {
            field.camera(cx, 0);
            fast.scene->drawIncremental(*field.root, scale, 0, 0, viewport, true);
            SDL_RenderFlush(fast.renderer);
            // The sky covers the world from y -30 to 220.5 and far to both sides; the ground from 200.25 down.
            int gaps = 0, firstX = -1, firstY = -1;
            for (int y = 2; y < int(270 * scale); ++y)
                for (int x = 0; x < w; ++x)
                    if (fast.rgb(x, y) == 0xff00ffu && ++gaps == 1) firstX = x, firstY = y;
            EXPECT_EQ(gaps, 0) << "scale " << scale << ", camera " << cx << ": first gap at " << firstX << ", "
                               << firstY;
        }
    }
    testworld::reset();
}

// A camera that travels keeps the tiles it left behind up to twice its screen's, so that in a small window a
// camera coming back finds them built; in a large one (scale 3) a screen's tiles are many, and it keeps no more
// than those it shows and a row and a column more.
TEST(LayerCacheBudget, ASmallScreenKeepsWhatItComesBackToAndALargeOneOnlyWhatItShows) {
    testworld::reset();
    struct Case {
        int scale;
        float out;            // how far the camera travels, 40 points a frame, before it comes back
        bool rebuildsOnReturn;
        size_t mostKept;      // tiles kept at any frame
    };
    const Case cases[] = {
        {1, 280, false, 32},  // twice 4 x 4 at most: 480 x 320 pixels and a ring
        {3, 2000, true, 71},  // 7 x 8 at most shown, 1440 x 960 pixels, and a row and a column more
    };
    for (const Case& c : cases) {
        auto root = Window::create();
        auto world = View::create(Rect(0, 0, 4000, 320));
        auto field = View::create(Rect(0, 0, 4000, 320));
        field->setBackgroundColor(Color(0.2f, 0.6f, 0.3f, 1));
        field->setRasterized(true);
        world->addSubview(field);
        root->addSubview(world);
        const SDL_Rect viewport{0, 0, 480 * c.scale, 320 * c.scale};
        Target window(viewport.w, viewport.h, SDL_PIXELFORMAT_RGB888);
        window.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
        size_t most = 0;
        int builtBack = 0;
        const int steps = static_cast<int>(c.out / 40);
        for (int i = 0; i <= 2 * steps; ++i) {
            const int at = i <= steps ? i : 2 * steps - i;
            world->setFrame(Rect(-40.f * float(at), 0, 4000, 320));
            window.scene->drawIncremental(*root, float(c.scale), 0, 0, viewport, false);
            most = std::max(most, window.scene->cachedTileCount());
            if (i > steps) builtBack += window.scene->tilesBuilt();
        }
        EXPECT_LE(most, c.mostKept) << "scale " << c.scale;
        EXPECT_EQ(builtBack > 0, c.rebuildsOnReturn) << "scale " << c.scale;
    }
    testworld::reset();
}

namespace {

// The match's field with a pile of spent arrows at rest in front of the ground, where shots come down, and the
// quiver they lie in; arrows that come to rest join the end of it, as the match adds them. The sky ends across
// the pile, so that its tiles hold opaque and blended pixels both.
struct Pile {
    Field field;
    View::Ptr quiver = View::create(Rect(0, 0, 2000, 400));
    std::shared_ptr<Image> arrowPicture;
    explicit Pile(int scale, int arrows) : field(scale) {
        arrowPicture = picture(20 * scale, 3 * scale, scale, [](int x, int) {
            return x < 3 ? 0xff202020u : x > 16 ? 0xa0f0f0f0u : 0xffc08040u;
        });
        auto stand = View::create(Rect(0, 0, 2000, 400));
        const size_t ground = field.world->subviews().size() - 1;
        field.world->insertSubview(stand, ground);
        field.world->insertSubview(quiver, ground + 1);
        field.sprite->setHidden(true);
        field.sky->setFrame(Rect(-40, -30, 1200, 200));
        for (const auto& v : field.root->subviews())
            if (v != field.world) v->setHidden(true);
        for (int i = 0; i < arrows; ++i) quiver->addSubview(arrow(i, true));
    }
    // The i-th arrow of the pile, 240 points wide and 60 high and thicker towards its middle, tilted either way.
    View::Ptr arrow(int i, bool atRest) const {
        auto a = ImageView::create(arrowPicture);
        const float u = float((i * 7919) % 1000) / 1000.f, v = float((i * 104729) % 997) / 997.f;
        a->setCenter({130 + 240 * u * (0.5f + 0.5f * u) * (1.5f - 0.5f * u), 140 + 60 * v});
        const float tilt = 0.3f + 0.9f * float((i * 31) % 100) / 100.f;
        a->setTransform(AffineTransform::makeRotation(i % 2 ? 3.1415927f - tilt : tilt));
        a->setRasterized(atRest);
        return a;
    }
};

// Pixels of two targets of the same size that differ in any channel.
int pixelsUnlike(const Target& a, const Target& b) {
    int n = 0;
    for (int y = 0; y < a.surface->h; ++y)
        for (int x = 0; x < a.surface->w; ++x) n += a.rgb(x, y) != b.rgb(x, y);
    return n;
}

class LayerDrawnOverTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { testworld::reset(); }
    void TearDown() override { testworld::reset(); }
};

}  // namespace

TEST_P(LayerDrawnOverTest, ArrowsComingToRestOnAPileAreDrawnOverItsTilesAsARebuildDrawsThem) {
    // Each arrow that comes to rest on the pile is drawn over the pixels its tiles kept; the screen is the one a
    // window that builds every tile afresh from all the arrows shows, pixel for pixel, and near the general path's
    // as any kept tile is (SDL rasterises a tilted arrow a little differently where a tile's edge cuts it).
    const int scale = GetParam();
    const int w = 480 * scale, h = 320 * scale;
    const SDL_Rect viewport{0, 0, w, h};
    Pile pile(scale, 300);
    Target fast(w, h, SDL_PIXELFORMAT_RGB888);
    fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
    fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, true);
    const int generalBefore = differingPixels(pile.field, fast, scale, 0, 0);
    int drawnOver = 0;
    for (int i = 0; i < 8; ++i) {
        // Into the thick of the pile, where every tile holds many arrows.
        auto arrow = pile.arrow(1000 + i * 37, false);
        arrow->setCenter({float(190 + 12 * i), float(165 + 6 * (i % 3))});
        pile.quiver->addSubview(arrow);
        fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, false);
        arrow->setRasterized(true);
        fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, false);
        SDL_RenderFlush(fast.renderer);
        EXPECT_EQ(fast.scene->tilesDrawnOver(), fast.scene->tilesBuilt()) << "arrow " << i << " rebuilt a tile";
        drawnOver += fast.scene->tilesDrawnOver();
        Target rebuilt(w, h, SDL_PIXELFORMAT_RGB888);
        rebuilt.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
        rebuilt.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, true);
        SDL_RenderFlush(rebuilt.renderer);
        EXPECT_EQ(pixelsUnlike(fast, rebuilt), 0) << "arrow " << i;
    }
    EXPECT_GE(drawnOver, 8);
    // Against the general path, the arrows that came to rest add no more unlike pixels than they bring.
    EXPECT_LE(differingPixels(pile.field, fast, scale, 0, 0), generalBefore + 8 * 12 * scale * scale);
}

TEST_P(LayerDrawnOverTest, WhatCannotBeDrawnOverTheTileRebuildsIt) {
    // Each change, made to a pile whose tiles have had arrows drawn over them, against a window that builds every
    // tile afresh: the tiles it reaches are built again, none drawn over what it held (an arrow coming to rest
    // elsewhere in the same frame may still be drawn over the tiles it alone reaches).
    const int scale = GetParam();
    const int w = 480 * scale, h = 320 * scale;
    const SDL_Rect viewport{0, 0, w, h};
    struct Case {
        const char* what;
        void (*change)(Pile&);
        bool alone = true;  // the only change: no tile is drawn over
    };
    const Case cases[] = {
        {"an arrow coming to rest under the pile",
         [](Pile& p) { p.quiver->insertSubview(p.arrow(2000, true), 0); }},
        {"an arrow of the pile taken away", [](Pile& p) { p.quiver->subviews()[150]->removeFromSuperview(); }},
        {"an arrow of the pile moved",
         [](Pile& p) {
             const auto& a = p.quiver->subviews()[151];
             a->setCenter({a->center().x + 3, a->center().y});
         }},
        {"the sky behind the pile changed", [](Pile& p) { p.field.sky->setFrame(Rect(-40, -31, 1200, 201)); }},
        {"an arrow of the pile moved as another comes to rest",
         [](Pile& p) {
             const auto& a = p.quiver->subviews()[152];
             a->setCenter({a->center().x, a->center().y + 2});
             p.quiver->addSubview(p.arrow(1001, true));
         },
         false},
    };
    for (const Case& c : cases) {
        Pile pile(scale, 300);
        Target fast(w, h, SDL_PIXELFORMAT_RGB888);
        fast.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
        fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, true);
        pile.quiver->addSubview(pile.arrow(1000, true));
        fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, false);
        EXPECT_GT(fast.scene->tilesDrawnOver(), 0) << c.what;
        c.change(pile);
        fast.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, false);
        SDL_RenderFlush(fast.renderer);
        EXPECT_GT(fast.scene->tilesBuilt(), 0) << c.what;
        if (c.alone) {
            EXPECT_EQ(fast.scene->tilesDrawnOver(), 0) << c.what;
        }
        Target rebuilt(w, h, SDL_PIXELFORMAT_RGB888);
        rebuilt.scene->setLayerCaching(true, SDL_PIXELFORMAT_RGB888);
        rebuilt.scene->drawIncremental(*pile.field.root, float(scale), 0, 0, viewport, true);
        SDL_RenderFlush(rebuilt.renderer);
        EXPECT_EQ(pixelsUnlike(fast, rebuilt), 0) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, LayerDrawnOverTest, ::testing::Values(1, 2, 3));
