// Pixels of offscreen renders of small trees, and the pictures and text they are made from.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>

#include <unistd.h>

#include "platform/Bundle.h"
#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Log.h"
#include "platform/Pixmap.h"
#include "platform/RunLoop.h"
#include "platform/Window.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/SceneRenderer.h"
#include "platform/internal/TextRasteriser.h"
#include "tests/support/TestWorld.h"

using namespace platform;

namespace {

// Pixels here are uint32_t values laid out as 0xRRGGBBAA, the packing of SDL_PIXELFORMAT_RGBA8888
// and the one Pixmap::at is compared in. For 0xff8000ff, red gives 255, green 128 and blue 0.
int red(uint32_t p) { return (p >> 24) & 0xff; }
int green(uint32_t p) { return (p >> 16) & 0xff; }
int blue(uint32_t p) { return (p >> 8) & 0xff; }

// Each channel must lie in 0 to 255, as nothing is masked: a blue of 256 would set the lowest bit
// of green. Callers that compute a channel keep it in range themselves, with a division or an &
// 0xff.
uint32_t rgba(int r, int g, int b, int a = 255) {
    return (static_cast<uint32_t>(r) << 24) | (static_cast<uint32_t>(g) << 16) | (static_cast<uint32_t>(b) << 8) |
           static_cast<uint32_t>(a);
}

constexpr uint32_t kRed = 0xff0000ff, kGreen = 0x00ff00ff, kBlue = 0x0000ffff, kBlack = 0x000000ff,
                   kWhite = 0xffffffff;

// Writes a PNG whose pixels come from f(x, y) as 0xRRGGBBAA.
void writePNG(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& f) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA8888);
    // A fatal assertion returns from this helper alone, not from the test that called it. The test
    // goes on and has to notice the absent file itself, usually through a null image.
    ASSERT_NE(s, nullptr);
    // Rows are reached through the pitch, in bytes, because SDL may pad a row beyond w * 4 bytes.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = f(x, y);
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
}

// Gives each test its own resource folder, a captured log and a new window. Tests write pictures
// into the folder with writePNG, load them by bare file name and hang views under root_ before
// rendering it.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        testworld::reset();
        // The process id and the test's name keep the folders apart when several tests or several
        // runs go on at the same time.
        dir_ = std::filesystem::temp_directory_path() /
               ("kestrin-render-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a folder of the same name, whose files
        // could be picked up as other scales of a picture. It is emptied before it is made again.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Image names are looked up in this folder, so a file written to file("pic.png") is what
        // Image::named("pic.png") finds.
        Bundle::setResourceDirectory(dir_.string());
        // The sink holds a pointer to this fixture, so lines may be logged through it only while
        // the fixture lives.
        setLogSink([this](const std::string& line) { log_.push_back(line); });
        root_ = Window::create();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        testworld::reset();
    }
    std::string file(const std::string& name) const { return (dir_ / name).string(); }

    // A picture whose left half is red and right half green.
    std::shared_ptr<Image> halves(int w = 20, int h = 10) {
        // With the default width of 20, columns 0 to 9 are red and 10 to 19 green. An odd width
        // gives the middle column to green. The width is captured by value because the lambda's
        // own parameters are just the position.
        writePNG(file("halves.png"), w, h, [w](int x, int) { return x < w / 2 ? kRed : kGreen; });
        return Image::named("halves.png");
    }

    std::filesystem::path dir_;
    // Log lines in the order they were written. Tests that count them clear the list first.
    std::vector<std::string> log_;
    std::shared_ptr<Window> root_;
};

// The frame is half open: 10 to 50 across and 10 to 30 down, in points. At scale 2 the red pixels
// are therefore x 20 to 99 and y 20 to 59, and the probes sit on the first and last pixel inside
// and just beyond the edges.
TEST_F(RendererTest, ColouredViewCoversItsFrameAtEveryScale) {
    auto v = View::create(Rect(10, 10, 40, 20));
    v->setBackgroundColor({1, 0, 0, 1});
    root_->addSubview(v);
    for (int s : {1, 2, 3}) {
        Pixmap p = renderOffscreen(*root_, s);
        // The window measures 480 × 320 points, and an offscreen render multiplies that by the
        // scale: 1440 × 960 at scale 3.
        ASSERT_EQ(p.width, 480 * s);
        ASSERT_EQ(p.height, 320 * s);
        EXPECT_EQ(p.at(10 * s, 10 * s), kRed) << "scale " << s;
        // The far corner still inside the view: (149, 89) at scale 3. A rounding slip that loses
        // the last column or row shows here.
        EXPECT_EQ(p.at(50 * s - 1, 30 * s - 1), kRed) << "scale " << s;
        EXPECT_EQ(p.at(50 * s, 15 * s), kBlack) << "right edge is outside, scale " << s;
        EXPECT_EQ(p.at(15 * s, 30 * s), kBlack) << "bottom edge is outside, scale " << s;
        EXPECT_EQ(p.at(10 * s - 1, 15 * s), kBlack) << "scale " << s;
    }
}

TEST_F(RendererTest, RotationAndMirrorTurnThePictureAboutItsCentre) {
    struct Case {
        const char* what;
        AffineTransform t;
        // Positions are in window points, which equal pixels at scale 1. Upright, the picture
        // spans x 90 to 110 and y 95 to 105, so (100, 108) is empty. After a quarter turn it spans
        // x 95 to 105 and y 90 to 110, so the empty probe moves to (108, 100).
        Point redAt, greenAt, emptyAt;
    };
    // The picture is 20 × 10 centred at (100, 100): red on its left half, green on its right.
    const Case cases[] = {
        {"upright", AffineTransform::identity(), {93, 100}, {107, 100}, {100, 108}},
        // A quarter turn clockwise (y grows downward) takes the left half to the top.
        {"quarter turn", AffineTransform::makeRotation(static_cast<float>(std::numbers::pi / 2)), {100, 93}, {100, 107},
         {108, 100}},
        {"mirrored", AffineTransform::makeScale(-1, 1), {107, 100}, {93, 100}, {100, 108}},
        {"half turn", AffineTransform::makeRotation(static_cast<float>(std::numbers::pi)), {107, 100}, {93, 100},
         {100, 108}},
    };
    auto image = halves();
    ASSERT_NE(image, nullptr);
    auto v = ImageView::create(image);
    // Setting the centre keeps the size taken from the picture. Transforms turn about this point,
    // so the same view serves each case without being placed again.
    v->setCenter({100, 100});
    root_->addSubview(v);
    for (const Case& c : cases) {
        // The transform replaces the one before it, so the cases do not add up and may be put in
        // any order.
        v->setTransform(c.t);
        Pixmap p = renderOffscreen(*root_, 1);
        EXPECT_EQ(p.at(static_cast<int>(c.redAt.x), static_cast<int>(c.redAt.y)), kRed) << c.what;
        EXPECT_EQ(p.at(static_cast<int>(c.greenAt.x), static_cast<int>(c.greenAt.y)), kGreen) << c.what;
        EXPECT_EQ(p.at(static_cast<int>(c.emptyAt.x), static_cast<int>(c.emptyAt.y)), kBlack) << c.what;
    }
}

TEST_F(RendererTest, TransformsComposeDownTheTree) {
    // A parent turned a quarter and a child offset to the parent's right: the child lands below the parent.
    auto parent = View::create(Rect(200, 100, 40, 40));
    // The parent's frame (200, 100, 40, 40) puts its centre, the point it turns about, at (220,
    // 120).
    parent->setTransform(AffineTransform::makeRotation(static_cast<float>(std::numbers::pi / 2)));
    auto child = View::create(Rect(50, 15, 10, 10));  // right of the parent's bounds: no clipping
    child->setBackgroundColor({0, 0, 1, 1});
    parent->addSubview(child);
    root_->addSubview(parent);
    Pixmap p = renderOffscreen(*root_, 1);
    // The child's centre (55, 20) is (35, 0) from the parent's centre; turned a quarter it is (0, 35) below it.
    EXPECT_EQ(p.at(220, 155), kBlue);
    // This is where the child's centre would be if the parent's turn were ignored: 200 + 55 and
    // 100 + 20. Black here shows that the child moved, and was not drawn in both places.
    EXPECT_EQ(p.at(255, 120), kBlack);
}

// The three subtrees stand apart, at x 0, 100 and 200, so a probe reads the blend of one subtree
// over the black window and nothing else.
TEST_F(RendererTest, AlphaMultipliesDownTheTreeAndHiddenViewsVanishWithTheirChildren) {
    auto half = View::create(Rect(0, 0, 50, 50));
    half->setBackgroundColor(Color::white());
    half->setAlpha(0.5f);
    auto quarter = View::create(Rect(10, 10, 10, 10));
    quarter->setBackgroundColor(Color::white());
    // The child's own 0.5 is multiplied by its parent's 0.5, so it covers with a strength of 0.25.
    // Where it overlaps the parent, 128 rises by a quarter of the remaining 127, to about 159.
    quarter->setAlpha(0.5f);
    half->addSubview(quarter);
    auto hidden = View::create(Rect(100, 0, 50, 50));
    hidden->setBackgroundColor(Color::white());
    hidden->setHidden(true);
    auto childOfHidden = View::create(Rect(0, 0, 10, 10));
    childOfHidden->setBackgroundColor(Color::white());
    hidden->addSubview(childOfHidden);
    auto translucentColour = View::create(Rect(200, 0, 50, 50));
    // Here the half comes from the colour's alpha and not from the view's. Over black it must give
    // the same 128 as a white view whose own alpha is 0.5.
    translucentColour->setBackgroundColor({1, 1, 1, 0.5f});
    root_->addSubview(half);
    root_->addSubview(hidden);
    root_->addSubview(translucentColour);

    Pixmap p = renderOffscreen(*root_, 1);
    EXPECT_NEAR(red(p.at(5, 5)), 128, 2);
    // Half over black, then a quarter of white over that.
    EXPECT_NEAR(red(p.at(15, 15)), 128 + 127 / 4, 3);
    EXPECT_NEAR(red(p.at(225, 25)), 128, 2);
    EXPECT_EQ(p.at(125, 25), kBlack);
    // This point lies inside the hidden view's child, which was never hidden itself. It stays
    // black because hiding a view takes its whole subtree out of the picture.
    EXPECT_EQ(p.at(105, 5), kBlack);
}

// Between the commit and the end of an animation a view has two positions: the model value,
// already at its end, and the one on screen. The test reads the first through center() and the
// second from pixels.
TEST_F(RendererTest, TheScreenShowsTheGlidingValuesNotTheModelValues) {
    auto v = View::create(Rect(0, 100, 20, 20));
    v->setBackgroundColor({0, 1, 0, 1});
    root_->addSubview(v);
    View::beginAnimations("glide");
    View::setAnimationDuration(1.0);
    // The view starts with its centre at x 10, so the glide runs from 10 to 410. An ease-in-out
    // curve is symmetric, so at half its time it is at half its way: (10 + 410) / 2 = 210.
    v->setCenter({410, 110});
    View::commitAnimations();
    // The model value jumps to its end at once, before any time has passed.
    EXPECT_EQ(v->center().x, 410);
    // advanceTo takes a point in time and not a step: 0.5 is the middle of the one-second glide
    // and the later 1.5 is past its end.
    RunLoop::main().advanceTo(0.5);
    Pixmap mid = renderOffscreen(*root_, 1);
    EXPECT_EQ(mid.at(210, 110), kGreen) << "half way through an ease-in-out glide";
    EXPECT_EQ(mid.at(410, 110), kBlack);
    RunLoop::main().advanceTo(1.5);
    Pixmap end = renderOffscreen(*root_, 1);
    EXPECT_EQ(end.at(410, 110), kGreen);
    EXPECT_EQ(end.at(210, 110), kBlack);
}

TEST_F(RendererTest, RotatedSpritesKeepTheirEdgeTexelsAndGainNoDarkFringe) {
    // 8 × 8: red inside, the last column blue, the last row green, shown 8 times larger and turned a quarter.
    writePNG(file("edges.png"), 8, 8, [](int x, int y) { return y == 7 ? kGreen : x == 7 ? kBlue : kRed; });
    auto v = ImageView::create(std::string("edges.png"));
    ASSERT_NE(v->image(), nullptr);
    // Eight texels over 64 points make each texel 8 pixels wide at scale 1. After the turn about
    // (132, 132) the blue edge fills y 156 to 164 and the green one x 100 to 108, which is where
    // the probes sit.
    v->setFrame(Rect(100, 100, 64, 64));
    v->setTransform(AffineTransform::makeRotation(static_cast<float>(std::numbers::pi / 2)));
    root_->addSubview(v);
    Pixmap p = renderOffscreen(*root_, 1);
    // A quarter turn clockwise takes the right column to the bottom and the bottom row to the left.
    EXPECT_EQ(p.at(130, 160), kBlue);
    EXPECT_EQ(p.at(103, 130), kGreen);
    EXPECT_EQ(p.at(130, 130), kRed);

    // A white disc with a half-transparent rim, turned, on white: any darker pixel is a fringe.
    writePNG(file("disc.png"), 32, 32, [](int x, int y) {
        // The centre of a 32-texel grid lies at 15.5, between texels 15 and 16. Within 12 texels
        // the disc is opaque, from 12 to 15 it is half transparent, and beyond that the texels are
        // clear with black colour bytes. Those black bytes would darken the rim if filtering mixed
        // them in without regard to alpha.
        float d = std::hypot(x - 15.5f, y - 15.5f);
        return d < 12 ? kWhite : d < 15 ? rgba(255, 255, 255, 128) : rgba(0, 0, 0, 0);
    });
    auto backdrop = View::create(Rect(300, 0, 180, 180));
    backdrop->setBackgroundColor(Color::white());
    auto disc = ImageView::create(std::string("disc.png"));
    // Showing 32 texels over 96 points enlarges them three times, so many pixels on the rim are
    // blends of neighbouring texels.
    disc->setFrame(Rect(40, 40, 96, 96));
    disc->setTransform(AffineTransform::makeRotation(0.5f));
    backdrop->addSubview(disc);
    root_->addSubview(backdrop);
    for (int s : {1, 3}) {
        Pixmap q = renderOffscreen(*root_, s);
        // Takes the lowest of the three channels over the whole backdrop, x 300 to 480 and y 0 to
        // 180 in points. White over white must stay white wherever the disc lies, so one fringe
        // pixel is enough to pull this down.
        int darkest = 255;
        for (int y = 0; y < 180 * s; ++y)
            for (int x = 300 * s; x < 480 * s; ++x)
                darkest = std::min({darkest, red(q.at(x, y)), green(q.at(x, y)), blue(q.at(x, y))});
        // The margin of 5 leaves room for rounding in the blending, which may lose a step or two
        // from 255.
        EXPECT_GE(darkest, 250) << "scale " << s;
    }
}

// The rule is the largest scale on disk that does not exceed the preferred one. With 2 preferred
// and files for 1 and 3, the 1 is taken. When nothing is small enough, as with 1 preferred and
// just an @2x file, the file that exists is used.
TEST_F(RendererTest, PicturesComeAtTheBestScaleNotAboveThePreferredOne) {
    struct Case {
        int preferred;
        std::vector<int> files;  // scales present on disk
        int expectedScale;
    };
    const Case cases[] = {
        {1, {1, 2, 3}, 1}, {2, {1, 2, 3}, 2}, {3, {1, 2, 3}, 3}, {3, {1, 2}, 2},
        {2, {1, 3}, 1},    {3, {1}, 1},       {1, {2}, 2},
    };
    // Indexed by scale, so the first entry is a filler that lets 1, 2 and 3 find their own
    // colours.
    const uint32_t colourOf[] = {0, kRed, kGreen, kBlue};
    for (const Case& c : cases) {
        // Files of the case before would otherwise still be on disk and offer scales this case
        // does not list.
        for (const char* name : {"pic.png", "pic@2x.png", "pic@3x.png"}) std::filesystem::remove(file(name));
        for (int s : c.files) {
            std::string name = s == 1 ? "pic.png" : "pic@" + std::to_string(s) + "x.png";
            // Copied out of the table so that the lambda captures a plain value, not the array.
            uint32_t colour = colourOf[s];
            writePNG(file(name), 6 * s, 4 * s, [colour](int, int) { return colour; });
        }
        // Both calls must come before Image::named: the preferred scale decides which file is
        // loaded, and a picture cached from an earlier case would be handed back with its old
        // scale.
        Image::setPreferredScale(c.preferred);
        Image::clearCache();
        auto image = Image::named("pic.png");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->scale(), c.expectedScale) << "preferred " << c.preferred;
        // The file for scale s holds 6s × 4s pixels, so the pixel width grows with the scale while
        // the size in points stays 6 × 4.
        EXPECT_EQ(image->pixelWidth(), 6 * c.expectedScale);
        EXPECT_EQ(image->size(), (Size{6, 4})) << "preferred " << c.preferred;
        // Compares pointers: the second lookup returns the same object and not an equal copy.
        EXPECT_EQ(Image::named("pic.png"), image) << "decoded once and cached";
    }

    // The picture drawn at scale 2 is the @2x file's.
    Image::setPreferredScale(2);
    writePNG(file("pic.png"), 6, 4, [](int, int) { return kRed; });
    writePNG(file("pic@2x.png"), 12, 8, [](int, int) { return kGreen; });
    auto v = ImageView::create(std::string("pic.png"));
    // A view made from a picture starts at the origin with the picture's size in points, not in
    // pixels. The @2x file has 12 × 8 pixels and still gives a 6 × 4 frame.
    EXPECT_EQ(v->frame(), Rect(0, 0, 6, 4));
    root_->addSubview(v);
    // The probe is in pixels: at scale 2 the view covers 12 × 8 of them, so (5, 5) is inside.
    // Green tells that the @2x file was drawn.
    EXPECT_EQ(renderOffscreen(*root_, 2).at(5, 5), kGreen);
}

// The choice of file is made again for each render from its scale, without touching the image
// object. The pixels must change with the output while size, frame and the image's own scale stay
// as they were at loading.
TEST_F(RendererTest, AnImageViewLoadedForOneScaleDrawsTheSharperFileWhenTheOutputGrows) {
    // Each file of the picture has its own colour, so the pixels tell which file was drawn.
    writePNG(file("pic.png"), 6, 4, [](int, int) { return kRed; });
    writePNG(file("pic@2x.png"), 12, 8, [](int, int) { return kGreen; });
    writePNG(file("pic@3x.png"), 18, 12, [](int, int) { return kBlue; });
    writePNG(file("gap.png"), 6, 4, [](int, int) { return kRed; });
    writePNG(file("gap@3x.png"), 18, 12, [](int, int) { return kBlue; });
    Image::setPreferredScale(1);  // as a window opened at its smallest size loads them
    auto pic = ImageView::create(std::string("pic.png"));
    auto gap = ImageView::create(std::string("gap.png"));
    ASSERT_NE(pic->image(), nullptr);
    ASSERT_NE(gap->image(), nullptr);
    // Set well to the right so that the two pictures never share a pixel. Its middle, at point
    // (103, 2), is probed below.
    gap->setFrame(Rect(100, 0, 6, 4));
    root_->addSubview(pic);
    root_->addSubview(gap);

    struct Case {
        int scale;
        uint32_t pic, gap;  // the colour drawn from each picture
    };
    // A scale without its own file takes the sharpest one below it, and a picture keeps its size in points.
    const Case cases[] = {{1, kRed, kRed}, {3, kBlue, kBlue}, {2, kGreen, kRed}, {1, kRed, kRed}};
    // The scales go up, partly down and back to the start, so a choice that stuck at the sharpest
    // file seen so far would show in the last two cases.
    for (const Case& c : cases) {
        Pixmap p = renderOffscreen(*root_, c.scale);
        EXPECT_EQ(p.at(3 * c.scale, 2 * c.scale), c.pic) << "scale " << c.scale;
        // Checks the last pixel inside the 6 × 4 frame; the next check takes the first column
        // outside it. At scale 3 these are (17, 11) and (18, 6), so a sharper file drawn at its
        // pixel size would be caught.
        EXPECT_EQ(p.at(6 * c.scale - 1, 4 * c.scale - 1), c.pic) << "scale " << c.scale;
        EXPECT_EQ(p.at(6 * c.scale, 2 * c.scale), kBlack) << "scale " << c.scale;
        EXPECT_EQ(p.at(103 * c.scale, 2 * c.scale), c.gap) << "scale " << c.scale;
        EXPECT_EQ(pic->image()->size(), (Size{6, 4}));
        EXPECT_EQ(pic->frame(), Rect(0, 0, 6, 4));
    }
    EXPECT_EQ(pic->image()->scale(), 1) << "the file it was loaded from stays its own";
    EXPECT_EQ(Image::named("pic.png"), pic->image()) << "nothing was loaded again";
}

TEST_F(RendererTest, OneRendererFollowsItsOutputFromScaleToScale) {
    // The window keeps one renderer across a resize: its texture of a picture must follow the new scale.
    writePNG(file("pic.png"), 6, 4, [](int, int) { return kRed; });
    writePNG(file("pic@3x.png"), 18, 12, [](int, int) { return kBlue; });
    auto v = ImageView::create(std::string("pic.png"));
    v->setFrame(Rect(10, 10, 6, 4));
    root_->addSubview(v);
    // 1440 × 960 is the window at scale 3, the largest scale drawn here. Smaller scales use the
    // top left part of the same surface.
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1440, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    // The software renderer draws straight into the target surface, so its pixels can be read from
    // memory with no read-back call.
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    auto at = [target](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) + y * target->pitch)[x];
    };
    {
        // The inner block ends the scene's life before the SDL renderer is destroyed, because SDL
        // textures belong to their renderer and go with it.
        render::SceneRenderer scene(sdl);
        // Scale 1 comes back after 3, to show that the choice goes down as well as up. A scale of
        // 2.5 has no file of its own and draws the @3x one.
        const std::pair<float, uint32_t> frames[] = {{1, kRed}, {3, kBlue}, {1, kRed}, {2.5f, kBlue}};
        for (auto [scale, colour] : frames) {
            scene.draw(*root_, scale, 0, 0, SDL_Rect{0, 0, 1440, 960});
            // SDL queues drawing commands, and the surface holds the frame once they are flushed.
            // Reading it earlier could give the frame before.
            SDL_RenderFlush(sdl);
            // The view covers points 10 to 16 across and 10 to 14 down, so point (12, 12) is
            // inside at each scale. At 2.5 it is pixel (30, 30).
            EXPECT_EQ(at(static_cast<int>(12 * scale), static_cast<int>(12 * scale)), colour) << "scale " << scale;
            EXPECT_EQ(scene.cachedTextureCount(), 1u) << "the texture of the other scale was let go";
        }
    }
    // The renderer goes before the surface it draws into.
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

TEST_F(RendererTest, APictureTakesItsSizeFromTheFileHeaderAndIsDecodedOnlyWhenDrawn) {
    // Both kinds of file the game ships, at odd sizes so that a width read as the height shows.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 37, 21, 24, SDL_PIXELFORMAT_RGB24);
    ASSERT_NE(s, nullptr);
    // Plain red survives JPEG compression well enough for the loose limits used on the drawn pixel
    // below.
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 255, 0, 0));
    ASSERT_EQ(IMG_SaveJPG(s, file("photo.jpg").c_str(), 95), 0) << IMG_GetError();
    SDL_FreeSurface(s);
    writePNG(file("flat.png"), 29, 13, [](int, int) { return kRed; });
    const struct {
        const char* name;
        int w, h;
    } files[] = {{"photo.jpg", 37, 21}, {"flat.png", 29, 13}};
    for (const auto& f : files) {
        const char* name = f.name;
        auto v = ImageView::create(std::string(name));
        ASSERT_NE(v->image(), nullptr) << name;
        // The view already knows its size here, which shows that the size came from the file
        // without decoding it.
        EXPECT_FALSE(v->image()->hasPixels()) << name << ": nothing decoded before it is drawn";
        // Read before the first draw, so these are the header's values and can be set against the
        // decoded ones later.
        const int w = v->image()->pixelWidth(), h = v->image()->pixelHeight();
        EXPECT_EQ(w, f.w) << name;
        EXPECT_EQ(h, f.h) << name;
        root_->addSubview(v);
        Pixmap p = renderOffscreen(*root_, 1);
        const uint32_t c = p.at(w / 2, h / 2);
        // The shift binds tighter than the &, so this is the red byte. Red must be above 240 and
        // green below 16, not exact, because JPEG is lossy.
        EXPECT_GT(c >> 24 & 0xff, 0xf0u) << name << ": drawn from its decoded pixels";
        EXPECT_LT(c >> 16 & 0xff, 0x10u) << name;
        // The first column past the picture: x 37 for the photo. If width and height were swapped,
        // the edge would lie elsewhere and one of the checks would fail.
        EXPECT_EQ(p.at(w, h / 2), kBlack) << name << ": drawn at the size its header gave";
        const Image::Pixels pixels = v->image()->pixelsForScale(1);
        EXPECT_EQ(std::pair(pixels.width, pixels.height), std::pair(w, h)) << name << ": the header agrees with the file";
        // Both pictures are drawn at the origin, so the first has to leave before the second is
        // probed.
        v->removeFromSuperview();
    }
}

TEST_F(RendererTest, EveryShippedPictureHasTheSizeItsHeaderSays) {
    // The header reader stands in for the decoder when the game lays a picture out, so they must agree on every
    // picture the game ships, at each of its scales.
    Bundle::setResourceDirectory(KESTRIN_SOURCE_DIR "/resources");
    // Counts the pictures compared, since a loop over a folder without pictures would pass without
    // having checked anything.
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(KESTRIN_SOURCE_DIR "/resources")) {
        const std::string ext = entry.path().extension().string();
        // Extensions are compared exactly, in lower case; other files in the folder are skipped.
        if (ext != ".png" && ext != ".jpg") continue;
        // Names are paths relative to the resource folder, the form Image::named looks up. An @2x
        // or @3x file is met by the walk under its own name too, so it is opened and compared in
        // its turn.
        const std::string name = std::filesystem::relative(entry.path(), KESTRIN_SOURCE_DIR "/resources").string();
        Image::clearCache();
        auto image = Image::named(name);
        ASSERT_NE(image, nullptr) << name;
        // Asking for the image's own scale decodes the file whose header was read, so both sizes
        // describe the same file.
        const Image::Pixels pixels = image->pixelsForScale(image->scale());
        ASSERT_NE(pixels.surface, nullptr) << name;
        EXPECT_EQ(pixels.width, image->pixelWidth()) << name;
        EXPECT_EQ(pixels.height, image->pixelHeight()) << name;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "the resource folder was found";
}

// With release switched on, the decoded pixels are dropped once a texture holds them, so memory
// keeps one copy of a picture. The test draws at changing scales and checks after each frame that
// the picture is right and the pixels are gone.
TEST_F(RendererTest, TheWindowsRendererKeepsEachPictureOnceInItsTexture) {
    writePNG(file("pic.png"), 6, 4, [](int, int) { return kRed; });
    writePNG(file("pic@3x.png"), 18, 12, [](int, int) { return kBlue; });
    auto v = ImageView::create(std::string("pic.png"));
    v->setFrame(Rect(10, 10, 6, 4));
    root_->addSubview(v);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 1440, 960, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    auto at = [target](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(target->pixels) + y * target->pitch)[x];
    };
    {
        render::SceneRenderer scene(sdl);
        // This must be set before the first draw for the first frame to let its pixels go too.
        scene.setReleasesPictures(true);
        // Each scale's file is decoded again when the output comes to need it, and let go once it is a texture.
        const std::pair<float, uint32_t> frames[] = {{1, kRed}, {1, kRed}, {3, kBlue}, {1, kRed}};
        for (auto [scale, colour] : frames) {
            scene.draw(*root_, scale, 0, 0, SDL_Rect{0, 0, 1440, 960});
            SDL_RenderFlush(sdl);
            EXPECT_EQ(at(static_cast<int>(12 * scale), static_cast<int>(12 * scale)), colour) << "scale " << scale;
            // Checked after the pixel, so the picture was both drawn and released within the same
            // frame.
            EXPECT_FALSE(v->image()->hasPixels()) << "scale " << scale;
        }
    }
    // An offscreen picture of the same view decodes the file again for itself.
    EXPECT_EQ(renderOffscreen(*root_, 1).at(12, 12), kRed);
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

TEST_F(RendererTest, AScreenNotShownLetsGoOfItsPicturesAndDrawsThemTheSameWhenBack) {
    // A menu's picture and an overlay's, a sprite off the edge of the screen, and the screen's own.
    writePNG(file("menu.png"), 8, 8, [](int x, int y) { return (x + y) % 2 ? kRed : kBlue; });
    writePNG(file("overlay.png"), 8, 8, [](int, int) { return kGreen; });
    writePNG(file("aside.png"), 8, 8, [](int, int) { return kWhite; });
    // The menu is added first and so lies lowest in the window. It has to go back to index 0 later
    // for the stacking order to be the same.
    auto menu = View::create(Rect(0, 0, 40, 40));
    auto menuPicture = ImageView::create(std::string("menu.png"));
    menuPicture->setFrame(Rect(4, 4, 8, 8));
    menu->addSubview(menuPicture);
    auto overlay = ImageView::create(std::string("overlay.png"));
    overlay->setFrame(Rect(20, 4, 8, 8));
    auto aside = ImageView::create(std::string("aside.png"));
    aside->setFrame(Rect(100, 4, 8, 8));  // beyond the 40 x 40 screen
    root_->addSubview(menu);
    root_->addSubview(overlay);
    root_->addSubview(aside);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    // Copies the surface as one run of 40 × 40 values. That holds here because a row of 40 pixels
    // at 4 bytes has no padding.
    auto pixels = [target] {
        const auto* p = static_cast<const uint32_t*>(target->pixels);
        return std::vector<uint32_t>(p, p + target->w * target->h);
    };
    {
        render::SceneRenderer scene(sdl);
        scene.setReleasesPictures(true);
        auto frame = [&] {
            scene.draw(*root_, 1, 0, 0, SDL_Rect{0, 0, 40, 40});
            SDL_RenderFlush(sdl);
        };
        frame();
        // Kept for the comparison at the end, when the menu and the overlay have been away and
        // come back.
        const std::vector<uint32_t> first = pixels();
        EXPECT_EQ(scene.cachedTextureCount(), 2u) << "the menu's and the overlay's; the one off screen is not drawn";
        // Drawn as a root of its own with the origin at −100, the view at x 100 lands on the
        // screen at x 0. Its texture joins the two already kept, which brings the count to 3.
        scene.draw(*aside, 1, -100, 0, SDL_Rect{0, 0, 40, 40});  // its texture made once, by a frame of its own
        EXPECT_EQ(scene.cachedTextureCount(), 3u);

        overlay->setHidden(true);
        menu->removeFromSuperview();
        // The overlay is hidden and the menu is off the tree, so both lose their textures in this
        // frame. The sprite at x 100 is out of sight but still on the tree and not hidden, so it
        // keeps its texture.
        frame();
        EXPECT_EQ(scene.cachedTextureCount(), 1u) << "only the picture on the screen's tree is kept";
        EXPECT_FALSE(menuPicture->image()->hasPixels()) << "nor are its pixels kept anywhere else";

        // Index 0 puts the menu back underneath the overlay and the sprite, where it was at first.
        root_->insertSubview(menu, 0);
        overlay->setHidden(false);
        frame();
        EXPECT_EQ(scene.cachedTextureCount(), 3u);
        EXPECT_EQ(pixels(), first) << "decoded again, the pictures draw as they did";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// Looking through the tree for pictures no longer shown costs time, so it is done when the set of
// shown views may have changed. Moves, fades and repeated values must not set it off.
TEST_F(RendererTest, OnlyFramesWhereAViewCameWentHidOrShowedLookForPicturesToLetGo) {
    writePNG(file("a.png"), 8, 8, [](int, int) { return kRed; });
    writePNG(file("b.png"), 8, 8, [](int, int) { return kGreen; });
    auto screen = View::create(Rect(0, 0, 40, 40));
    auto picture = ImageView::create(std::string("a.png"));
    picture->setFrame(Rect(4, 4, 8, 8));
    screen->addSubview(picture);
    root_->addSubview(screen);
    auto other = View::create(Rect(0, 0, 40, 40));
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 40, 40, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        render::SceneRenderer scene(sdl);
        scene.setReleasesPictures(true);
        // A first frame is drawn before anything is counted, as the cases measure changes against
        // a window that is already showing.
        scene.draw(*root_, 1, 0, 0, SDL_Rect{0, 0, 40, 40});
        struct Case {
            const char* what;
            std::function<void()> change;
            bool looks;
        };
        // The cases are played in order on one tree and lean on each other: a view is added before
        // it goes, and the screen is hidden before it is hidden again. Moving one changes what the
        // next one tests.
        const Case cases[] = {
            {"a picture moves", [&] { picture->setCenter(Point(20, 20)); }, false},
            {"it fades", [&] { picture->setAlpha(0.5f); }, false},
            {"nothing changes", [] {}, false},
            {"a view is added", [&] { root_->addSubview(other); }, true},
            {"a view goes", [&] { other->removeFromSuperview(); }, true},
            {"a view hides", [&] { screen->setHidden(true); }, true},
            {"it is hidden again", [&] { screen->setHidden(true); }, false},
            {"it shows", [&] { screen->setHidden(false); }, true},
            {"a picture view takes another picture", [&] { picture->setImage(std::string("b.png")); }, true},
        };
        for (const Case& c : cases) {
            // The counter runs on over the renderer's life, so each case takes the difference
            // across its own frame. A change may cause one look at most.
            const int before = scene.pictureChecks();
            c.change();
            scene.draw(*root_, 1, 0, 0, SDL_Rect{0, 0, 40, 40});
            EXPECT_EQ(scene.pictureChecks() - before, c.looks ? 1 : 0) << c.what;
        }
        // The picture that view no longer shows is gone from the window as soon as it looked.
        EXPECT_EQ(scene.cachedTextureCount(), 1u);
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

// Pictures wait in the order they were first loaded. decodeAhead takes a scale, the number of
// pictures it may decode and a limit in bytes for one picture, and returns how many it decoded.
TEST_F(RendererTest, SmallPicturesAreDecodedAheadOldestFirstAndBackdropsWhenDrawn) {
    writePNG(file("a.png"), 8, 8, [](int, int) { return kRed; });
    writePNG(file("b.png"), 8, 8, [](int, int) { return kGreen; });
    writePNG(file("wide.png"), 300, 10, [](int, int) { return kBlue; });
    writePNG(file("c.png"), 8, 8, [](int, int) { return kRed; });
    // The order of these lookups is the order of the queue: a, b, wide, c. The four pointers also
    // keep the pictures alive while they wait.
    auto a = Image::named("a.png"), b = Image::named("b.png"), wide = Image::named("wide.png"),
         c = Image::named("c.png");
    // That is 256 bytes. The wide picture needs 300 × 10 × 4 = 12000, so it is over the limit
    // while the other three just fit, which shows that the limit itself is allowed.
    const size_t limit = 8 * 8 * 4;  // an 8 x 8 picture's pixels, and not the wide one's
    // A count of 1 takes the oldest and stops, leaving b untouched.
    EXPECT_EQ(Image::decodeAhead(1, 1, limit), 1);
    EXPECT_TRUE(a->hasPixels());
    EXPECT_FALSE(b->hasPixels());
    // Room for five, but just b and c qualify. Passing over the wide picture uses up none of the
    // count and does not block c behind it.
    EXPECT_EQ(Image::decodeAhead(1, 5, limit), 2) << "the wide picture is passed over";
    EXPECT_TRUE(b->hasPixels());
    EXPECT_TRUE(c->hasPixels());
    EXPECT_FALSE(wide->hasPixels());
    // The limit of 1 << 20 bytes would now admit the wide picture, yet nothing is decoded: being
    // passed over took it off the list for good.
    EXPECT_EQ(Image::decodeAhead(1, 5, 1 << 20), 0) << "a picture passed over is left to be decoded when drawn";
    EXPECT_EQ(Image::decodeAhead(1, 5, limit), 0);
}

// Unlike a picture that is too large, one held back keeps its place on the list. Calls in between
// pass it by, and the first call after it is let go decodes it.
TEST_F(RendererTest, PicturesHeldBackWaitListedUntilTheyAreLetGo) {
    writePNG(file("a.png"), 8, 8, [](int, int) { return kRed; });
    writePNG(file("b.png"), 8, 8, [](int, int) { return kGreen; });
    auto a = Image::named("a.png"), b = Image::named("b.png");
    a->setHeldBack(true);
    // The older picture is held, so the one behind it is decoded instead.
    EXPECT_EQ(Image::decodeAhead(1, 5, 1 << 20), 1);
    EXPECT_FALSE(a->hasPixels());
    EXPECT_TRUE(b->hasPixels());
    EXPECT_EQ(Image::decodeAhead(1, 5, 1 << 20), 0) << "still held";
    a->setHeldBack(false);
    EXPECT_EQ(Image::decodeAhead(1, 5, 1 << 20), 1) << "kept listed, it is decoded once let go";
    EXPECT_TRUE(a->hasPixels());
    EXPECT_EQ(Image::decodeAhead(1, 5, 1 << 20), 0);
}

TEST_F(RendererTest, PicturesOnlyViewsOffScreenShowAreNotDecodedAhead) {
    // Each picture's views: where they stand decides whether it is decoded ahead.
    auto behind = View::create(Rect(0, 0, 10, 10));  // a screen detached from the window
    // This screen stays in the window's tree but is hidden, while the one above never joins the
    // tree. Both ways of being out of sight must count the same.
    auto hiddenScreen = View::create(Rect(0, 0, 10, 10));
    hiddenScreen->setHidden(true);
    root_->addSubview(hiddenScreen);
    struct Case {
        const char* name;
        // An empty list means that no view shows the picture at all, and it is decoded. A list
        // holding a null pointer means that a view exists but has no parent, which counts as out
        // of sight.
        std::vector<std::shared_ptr<View>> parents;  // one image view of the picture under each
        bool decoded;
    };
    // One view on the screen is enough: both.png has a detached view as well and is still decoded.
    const std::vector<Case> cases = {
        {"held.png", {}, true},  // held by the game, to be shown next
        {"onscreen.png", {root_}, true},
        {"detached.png", {behind}, false},
        {"underhidden.png", {hiddenScreen}, false},
        {"both.png", {behind, root_}, true},
        {"nowhere.png", {nullptr}, false},
    };
    std::vector<std::shared_ptr<Image>> images;
    std::vector<std::shared_ptr<ImageView>> views;
    for (const auto& c : cases) {
        writePNG(file(c.name), 4, 4, [](int, int) { return kRed; });
        images.push_back(Image::named(c.name));
        for (const auto& parent : c.parents) {
            // The views are kept in a vector so that they live until decodeAhead runs. A view
            // without a parent would otherwise be destroyed here, and its picture would count as
            // having no view.
            views.push_back(ImageView::create(images.back()));
            if (parent) parent->addSubview(views.back());
        }
    }
    // A view that takes another picture, or goes, no longer counts for the old one.
    writePNG(file("swapped.png"), 4, 4, [](int, int) { return kRed; });
    auto swapped = Image::named("swapped.png");
    auto swapper = ImageView::create(swapped);
    behind->addSubview(swapper);
    // The view now shows onscreen.png, leaving swapped.png with no view at all. It is then like a
    // picture held by the game and is decoded. The other picture gains a detached view, which does
    // not matter as it has one on screen.
    swapper->setImage(images[1]);
    writePNG(file("gone.png"), 4, 4, [](int, int) { return kRed; });
    auto gone = Image::named("gone.png");
    // The returned pointer is not kept, so the view is destroyed at the end of this statement and
    // its picture is left without a view.
    ImageView::create(gone);

    // Eight pictures are waiting and each needs 4 × 4 × 4 = 64 bytes, so neither the count of 100
    // nor the byte limit decides anything. What is left out is left out for where its views stand.
    Image::decodeAhead(1, 100, 1 << 20);
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(images[i]->hasPixels(), cases[i].decoded) << cases[i].name;
    EXPECT_TRUE(swapped->hasPixels());
    EXPECT_TRUE(gone->hasPixels());
}

TEST_F(RendererTest, APictureNothingHoldsAnyMoreLeavesTheCache) {
    writePNG(file("pic.png"), 6, 4, [](int, int) { return kRed; });
    auto image = Image::named("pic.png");
    ASSERT_NE(image, nullptr);
    // A weak pointer watches the picture without keeping it alive, so it can tell when the last
    // owner is gone.
    std::weak_ptr<Image> kept = image;
    EXPECT_EQ(Image::named("pic.png"), image) << "shared while it is held";
    // The test's pointer was the last owner. If the cache held a strong one, the picture would not
    // expire here.
    image.reset();
    EXPECT_TRUE(kept.expired()) << "the cache does not keep a screen's pictures after the screen is gone";
    // The same name works again after the picture has gone: it is loaded from the file as a new
    // object.
    auto again = Image::named("pic.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->size(), (Size{6, 4}));
}

// A missing picture is null with one line; one whose file is there but does not decode is said once, by file
// and reason, and stands in as a visible placeholder of the size the game expects, so what it frames keeps
// working.
TEST_F(RendererTest, AMissingPictureIsNullAndABrokenOneAPlaceholderOfItsSize) {
    // A name that does not exist, one that climbs out of the resource folder and an absolute path
    // are answered alike: null, with one log line naming what was asked for.
    for (const char* name : {"nothing.png", "../escape.png", "/etc/passwd"}) {
        log_.clear();
        EXPECT_EQ(Image::named(name), nullptr) << name;
        // Fatal, because the next line reads log_[0] and needs it to exist.
        ASSERT_EQ(log_.size(), 1u) << name;
        EXPECT_EQ(log_[0], std::string("image not found: ") + name);
    }
    std::filesystem::create_directories(dir_ / "broken");
    {
        // This file has no picture header at all, so neither its format nor its size can be read
        // from it.
        std::FILE* f = std::fopen(file("broken/junk.png").c_str(), "w");
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    {
        std::FILE* f = std::fopen(file("broken/body.png").c_str(), "w");
        // These first eight bytes are the PNG signature, so the file is recognised as a PNG and
        // fails later, when the rest makes no sense.
        std::fputs("\x89PNG\r\n\x1a\n cut short", f);
        std::fclose(f);
    }
    // A size is given for body.png alone. The other broken file therefore shows the fallback size,
    // 32 × 32.
    Image::setExpectedSizes({{"broken/body.png", {40, 112}}});
    struct Case {
        const char* name;
        Size size;
    };
    for (const Case& c : {Case{"broken/junk.png", {32, 32}}, Case{"broken/body.png", {40, 112}}}) {
        log_.clear();
        auto image = Image::named(c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_TRUE(image->isPlaceholder());
        EXPECT_EQ(image->size(), c.size) << c.name;
        ASSERT_EQ(log_.size(), 1u) << c.name;
        // rfind with position 0 can match at the start alone, so this is a "starts with" test. The
        // reason in brackets is left open, as its wording comes from the decoder.
        EXPECT_EQ(log_[0].rfind("picture cannot be decoded: " + file(c.name) + " (", 0), 0u) << log_[0];
        // The placeholder is shared like any picture while it is held, so the second lookup
        // neither decodes nor logs.
        EXPECT_EQ(Image::named(c.name), image);
        EXPECT_EQ(log_.size(), 1u) << "said once";
    }
    auto view = ImageView::create("broken/body.png");
    view->setFrame(Rect(100, 100, 40, 112));
    root_->addSubview(view);
    Pixmap shot = renderOffscreen(*root_, 1);
    // Opaque magenta, four pixels in from the view's corner at (100, 100).
    EXPECT_EQ(shot.at(104, 104), 0xFF00FFFFu) << "the placeholder shows";
    // The expected sizes are shared by all images, so they are emptied again for the tests that
    // follow.
    Image::setExpectedSizes({});
}

// Bounding box of the pixels that differ from the background in a region.
struct Ink {
    // The minimums start huge and the maximums at −1, so the first pixel found sets all four. The
    // bounds are inclusive. With no pixel found they mean nothing, so any() has to be asked first.
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, count = 0;
    bool any() const { return count > 0; }
};
// Scans x0 to x1 and y0 to y1 with the far ends left out. Without a filter, any pixel unlike the
// background counts; with one, the pixel must also pass it, which lets a caller measure text,
// shadow or outline on its own.
Ink inkIn(const Pixmap& p, int x0, int y0, int x1, int y1, uint32_t background,
          const std::function<bool(uint32_t)>& accept = nullptr) {
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            uint32_t px = p.at(x, y);
            if (px == background || (accept && !accept(px))) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
        }
    return ink;
}

TEST_F(RendererTest, LabelsDrawTheirTextAlignedWithItsShadowAndNothingWhenEmpty) {
    auto label = Label::create(Rect(40, 40, 200, 40));
    label->setFont("Marker Felt", 20);
    // The text below ends in the UTF-8 bytes CB 9A, the character U+02DA, so a glyph outside ASCII
    // is drawn as well.
    label->setText("20.6\xCB\x9A");
    label->setTextColor({1, 0, 0, 1});
    root_->addSubview(label);

    // Red text over black leaves green and blue at zero even on its softened edges. Equal channels
    // above zero can therefore come from the white shadow alone.
    auto grey = [](uint32_t p) { return red(p) > 0 && red(p) == green(p) && green(p) == blue(p); };
    auto reddish = [](uint32_t p) { return red(p) > 64 && green(p) < 32 && blue(p) < 32; };

    Pixmap left = renderOffscreen(*root_, 2);
    Ink ink = inkIn(left, 0, 0, 480 * 2, 320 * 2, kBlack);
    ASSERT_TRUE(ink.any());
    EXPECT_EQ(inkIn(left, 0, 0, 960, 640, kBlack, grey).count, 0) << "no shadow without a shadow colour";
    EXPECT_GT(inkIn(left, 0, 0, 960, 640, kBlack, reddish).count, 0);
    // The label starts at point 40, which is pixel 80 at scale 2. The text may begin a few pixels
    // later, since a glyph has some space on its left.
    EXPECT_GE(ink.minX, 80);
    EXPECT_LT(ink.minX, 90);

    label->setTextAlignment(TextAlignment::Right);
    Ink right = inkIn(renderOffscreen(*root_, 2), 0, 0, 960, 640, kBlack);
    // The label ends at point 240, pixel 480. The ink must stop within about 15 pixels of it
    // without running over.
    EXPECT_LE(right.maxX, 480);
    EXPECT_GT(right.maxX, 465);
    label->setTextAlignment(TextAlignment::Center);
    Ink centred = inkIn(renderOffscreen(*root_, 2), 0, 0, 960, 640, kBlack);
    // The middle of the label is point 140, pixel 280. The tolerance covers the uneven space at
    // the two sides of the text.
    EXPECT_NEAR((centred.minX + centred.maxX) / 2.0, 280, 6);

    // The shadow is a copy of the text in its colour, displaced by the offset in points.
    label->setShadowColor(Color::white());
    label->setShadowOffset({0, 1});
    Pixmap shadowed = renderOffscreen(*root_, 2);
    EXPECT_GT(inkIn(shadowed, 0, 0, 960, 640, kBlack, grey).count, 0);

    label->setText("");
    // No filter is used here, so an empty text must leave no shadow either.
    EXPECT_FALSE(inkIn(renderOffscreen(*root_, 2), 0, 0, 960, 640, kBlack).any());
}

// The outline is the glyphs grown by its width on every side, in its colour, under the text: a whole number of the
// output's pixels at every scale, so that it reads the same at 1x, 2x and 3x.
TEST_F(RendererTest, LabelOutlinesRingTheTextByTheirWidthAtEveryScale) {
    auto label = Label::create(Rect(40, 40, 200, 40));
    label->setFont("Marker Felt-Wide", 16);
    label->setText("45.0\xCB\x9A");
    label->setTextColor({1, 0, 0, 1});
    label->setTextAlignment(TextAlignment::Center);
    root_->addSubview(label);
    // The limits sort pixels into text and outline. Where softened text edges mix red with green,
    // a pixel may pass neither test, so the bounds below allow a pixel of difference.
    auto reddish = [](uint32_t p) { return red(p) > 128 && green(p) < 64 && blue(p) < 64; };
    auto greenish = [](uint32_t p) { return green(p) > 64 && red(p) < 32 && blue(p) < 32; };

    for (int scale : {1, 2, 3}) {
        SCOPED_TRACE(scale);
        const int w = 480 * scale, h = 320 * scale;
        // Set again on each round, because the round before ended with a clear colour.
        label->setOutlineColor({0, 1, 0, 1});
        label->setOutlineWidth(0);
        Pixmap plain = renderOffscreen(*root_, scale);
        EXPECT_FALSE(inkIn(plain, 0, 0, w, h, kBlack, greenish).any()) << "no outline without a width";
        const Ink text = inkIn(plain, 0, 0, w, h, kBlack, reddish);
        ASSERT_TRUE(text.any());

        label->setOutlineWidth(1.5f);
        Pixmap outlined = renderOffscreen(*root_, scale);
        const Ink ring = inkIn(outlined, 0, 0, w, h, kBlack, greenish);
        // The width is rounded to whole output pixels, halves away from zero: 1.5 becomes 2 at
        // scale 1, 3 at scale 2, and 4.5 becomes 5 at scale 3.
        const int grown = static_cast<int>(std::lround(1.5 * scale));
        EXPECT_NEAR(text.minX - ring.minX, grown, 1);
        EXPECT_NEAR(ring.maxX - text.maxX, grown, 1);
        EXPECT_NEAR(text.minY - ring.minY, grown, 1);
        EXPECT_NEAR(ring.maxY - text.maxY, grown, 1);
        // The text lies over its outline, where it was without one.
        const Ink over = inkIn(outlined, 0, 0, w, h, kBlack, reddish);
        EXPECT_NEAR(over.minX, text.minX, 1);
        EXPECT_NEAR(over.maxX, text.maxX, 1);
        // Some of the text's edge pixels now mix with the green behind them and no longer count as
        // red. At least two thirds must remain, which would fail if the outline were drawn over
        // the text.
        EXPECT_GT(over.count, text.count * 2 / 3);

        // The width is still 1.5 here, so it is the colour alone that takes the outline away.
        label->setOutlineColor(Color::clear());
        EXPECT_FALSE(inkIn(renderOffscreen(*root_, scale), 0, 0, w, h, kBlack, greenish).any())
            << "no outline in a clear colour";
    }
}

TEST_F(RendererTest, MissingFontFamiliesFallBackToASimilarFreeFont) {
    EXPECT_NE(render::fontFileForFamily("Marker Felt").find("ComicNeue-Regular"), std::string::npos);
    EXPECT_NE(render::fontFileForFamily("Marker Felt-Wide").find("ComicNeue-Bold"), std::string::npos)
        << "the heavier cut";
    EXPECT_NE(render::fontFileForFamily("DejaVu Sans").find("DejaVuSans"), std::string::npos);
    // An unknown family still yields some font file, so a label with a wrong font name has
    // something to be drawn with.
    EXPECT_FALSE(render::fontFileForFamily("No Such Family At All").empty());
}

TEST_F(RendererTest, OnlyWhatIsOnScreenIsDrawn) {
    // A 5000-point world of 13 tiles panned so that two tiles show, as a match's backdrop.
    writePNG(file("tile.png"), 4, 4, [](int, int) { return kGreen; });
    // Moved 1000 points to the left, the world shows its stretch from x 1000 to 1480 in the
    // 480-point window.
    auto world = View::create(Rect(-1000, 0, 5000, 320));
    for (int i = 0; i < 13; ++i) {
        auto tile = ImageView::create(std::string("tile.png"));
        // Tile i covers world x 400i to 400i + 400. The third, 800 to 1200, and the fourth, 1200
        // to 1600, meet the visible stretch; the other eleven are skipped.
        tile->setFrame(Rect(i * 400.f, 0, 400, 320));
        world->addSubview(tile);
    }
    root_->addSubview(world);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 480, 320, 32, SDL_PIXELFORMAT_RGBA8888);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(sdl, nullptr);
    {
        render::SceneRenderer scene(sdl);
        scene.draw(*root_, 1, 0, 0, SDL_Rect{0, 0, 480, 320});
        // The world view has no colour of its own and adds no quad to the count.
        EXPECT_EQ(scene.drawnQuads(), 1 + 2) << "the window's black and the two tiles at x 1000 to 1480";
        EXPECT_EQ(scene.skippedQuads(), 11);
        EXPECT_EQ(scene.cachedTextureCount(), 1u) << "one picture, one texture";
    }
    SDL_DestroyRenderer(sdl);
    SDL_FreeSurface(target);
}

TEST_F(RendererTest, SavePNGWritesTheSamePixelsOrReportsFailure) {
    auto v = View::create(Rect(1, 2, 3, 4));
    v->setBackgroundColor({0, 0, 1, 1});
    root_->addSubview(v);
    Pixmap p = renderOffscreen(*root_, 1);
    ASSERT_TRUE(p.savePNG(file("shot.png")));
    SDL_Surface* back = IMG_Load(file("shot.png").c_str());
    ASSERT_NE(back, nullptr);
    // The loader may return the picture in another pixel layout, so it is converted before pixels
    // are compared as 0xRRGGBBAA values.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(back, SDL_PIXELFORMAT_RGBA8888, 0);
    ASSERT_EQ(rgba->w, 480);
    ASSERT_EQ(rgba->h, 320);
    auto at = [rgba](int x, int y) {
        return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch)[x];
    };
    // The view covers x 1 to 3 and y 2 to 5, so (2, 3) is inside it and (0, 0) shows the window's
    // black.
    EXPECT_EQ(at(2, 3), kBlue);
    EXPECT_EQ(at(0, 0), kBlack);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(back);

    // Failure comes back as false, both for a folder that does not exist and for a pixmap with no
    // pixels.
    EXPECT_FALSE(p.savePNG(file("no/such/folder/shot.png")));
    EXPECT_FALSE(Pixmap{}.savePNG(file("empty.png")));
}

}  // namespace

namespace {

TEST_F(RendererTest, AStretchedPictureReachingPastTheScreenKeepsItsPlace) {
    // Four texels stretched to 100 points each, starting 150 points left of the screen: texel centres fall on
    // x = −100, 0, 100 and 200.
    const uint32_t colours[] = {kRed, kGreen, kBlue, kWhite};
    writePNG(file("strip.png"), 4, 1, [&](int x, int) { return colours[x]; });
    auto v = ImageView::create(std::string("strip.png"));
    // Each texel is 100 points wide, so the centre of texel i is at −150 + 50 + 100i, that is
    // 100(i − 1). The frame also runs past the top and bottom, so the picture is cut on several
    // sides.
    v->setFrame(Rect(-150, -20, 400, 400));
    root_->addSubview(v);
    for (int s : {1, 2}) {
        Pixmap p = renderOffscreen(*root_, s);
        // Texel 0 has its centre at x −100, off the screen, so the probes begin with texel 1 at x
        // 0. If cutting the picture to the screen shifted what is left, the colours would appear
        // in the wrong places.
        for (int i = 1; i < 4; ++i) {
            uint32_t got = p.at((i - 1) * 100 * s, 150 * s);
            // At a texel's centre the filter gives almost its pure colour. The pixel's middle lies
            // slightly off that point and lets in a little of the neighbour, hence the tolerance.
            EXPECT_NEAR(red(got), red(colours[i]), 8) << "texel " << i << " scale " << s;
            EXPECT_NEAR(green(got), green(colours[i]), 8) << "texel " << i << " scale " << s;
            EXPECT_NEAR(blue(got), blue(colours[i]), 8) << "texel " << i << " scale " << s;
        }
        EXPECT_EQ(p.at(260 * s, 150 * s), kBlack) << "past the picture's right edge";
    }
}


}  // namespace

namespace {

// A software renderer drawing piecewise into a canvas texture it keeps, as the window does, and handing back
// the canvas's pixels after each frame.
void nudge(View& v, float dx, float dy) {
    // Moves through the centre and not the frame, so the step is the same whatever transform the
    // view has.
    const Point c = v.center();
    v.setCenter(Point(c.x + dx, c.y + dy));
}

// Drawing piecewise relies on the target still holding the frame before, so frames go into
// canvas_, which lasts, and are copied to out_ to be read. The handles are made in order of need
// and released in reverse. The unique_ptr member keeps the class from being copied, so they are
// freed once.
class Canvas {
public:
    Canvas(int width, int height) : width_(width), height_(height) {
        out_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        sdl_ = SDL_CreateSoftwareRenderer(out_);
        canvas_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
        // Without blending, the copy to the output replaces its pixels, alpha included. Blending
        // would mix the new frame with what the output held before.
        SDL_SetTextureBlendMode(canvas_, SDL_BLENDMODE_NONE);
        scene_ = std::make_unique<render::SceneRenderer>(sdl_);
    }
    ~Canvas() {
        // The scene's textures belong to sdl_, so the scene must go while that renderer still
        // exists.
        scene_.reset();
        SDL_DestroyTexture(canvas_);
        SDL_DestroyRenderer(sdl_);
        SDL_FreeSurface(out_);
    }
    // The texture is the last SDL object made and needs the renderer, which needs the surface, so
    // testing it covers all three.
    bool ok() const { return canvas_ != nullptr; }
    render::SceneRenderer& scene() { return *scene_; }
    // Whether the last frame drew anything: false when its quads were those of the frame before.
    bool drew() const { return drew_; }

    // Draws one frame and returns the output as width × height pixels without row padding. With
    // full set, everything is drawn anew; without it, the scene may redraw just what changed since
    // its last frame.
    std::vector<uint32_t> frame(const View& root, float scale, float ox, float oy, const SDL_Rect& box, bool full) {
        SDL_SetRenderTarget(sdl_, canvas_);
        drew_ = scene_->drawIncremental(root, scale, ox, oy, box, full);
        // A null target sends the following copy to the output surface instead of the canvas
        // itself.
        SDL_SetRenderTarget(sdl_, nullptr);
        SDL_RenderCopy(sdl_, canvas_, nullptr, nullptr);
        SDL_RenderFlush(sdl_);
        std::vector<uint32_t> px(static_cast<size_t>(width_) * height_);
        SDL_LockSurface(out_);
        // Copied row by row, since the surface's pitch may be wider than the row of pixels wanted.
        for (int y = 0; y < height_; ++y)
            std::memcpy(&px[static_cast<size_t>(y) * width_], static_cast<uint8_t*>(out_->pixels) + y * out_->pitch,
                        static_cast<size_t>(width_) * 4);
        SDL_UnlockSurface(out_);
        return px;
    }

private:
    int width_, height_;
    SDL_Surface* out_ = nullptr;
    SDL_Renderer* sdl_ = nullptr;
    SDL_Texture* canvas_ = nullptr;
    std::unique_ptr<render::SceneRenderer> scene_;
    bool drew_ = false;
};

}  // namespace

TEST_F(RendererTest, APiecewiseFrameMatchesAFullRedrawPixelForPixel) {
    // A stretched backdrop, pictures that glide, turn and fade, a view hidden and shown again, text that
    // changes and a child that goes away: every frame drawn piecewise over the last must equal the same tree
    // drawn from scratch.
    // The backdrop is copied texel for pixel at scale 2; stretched, SDL's software renderer would only ever
    // redraw it whole, and with it the whole screen.
    writePNG(file("sky.png"), 960, 640, [](int x, int y) { return rgba(x / 4, y / 3, (x ^ y) & 0xff); });
    writePNG(file("edges.png"), 8, 8, [](int x, int y) { return y == 7 ? kGreen : x == 7 ? kBlue : kRed; });
    // An ellipse in a 30 × 14 picture: distances are divided by the half sizes 15 and 7, so 1 is
    // its edge. It is opaque up to 0.7, partly transparent up to 1 and clear outside.
    writePNG(file("puff.png"), 30, 14, [](int x, int y) {
        float d = std::hypot((x - 14.5f) / 15, (y - 6.5f) / 7);
        return d < 0.7f ? kWhite : d < 1 ? rgba(255, 255, 255, 100) : rgba(0, 0, 0, 0);
    });
    auto sky = ImageView::create(std::string("sky.png"));
    sky->setFrame(Rect(0, 0, 480, 320));
    root_->addSubview(sky);
    auto cloud = ImageView::create(std::string("puff.png"));
    cloud->setFrame(Rect(10, 20, 30, 14));
    root_->addSubview(cloud);
    auto big = ImageView::create(std::string("puff.png"));
    // Shown 2.5 times larger than its file, so this copy is filtered, unlike the small one.
    big->setFrame(Rect(200, 30, 75, 35));
    root_->addSubview(big);
    auto panel = View::create(Rect(60, 150, 120, 80));
    panel->setBackgroundColor({0.2f, 0.4f, 0.1f, 0.8f});
    root_->addSubview(panel);
    auto spinner = ImageView::create(std::string("edges.png"));
    spinner->setFrame(Rect(20, 10, 40, 40));
    panel->addSubview(spinner);
    auto blip = View::create(Rect(300, 200, 17, 9));
    blip->setBackgroundColor({1, 0, 0, 1});
    root_->addSubview(blip);
    auto label = Label::create(Rect(250, 250, 200, 30));
    label->setFont("Marker Felt", 18);
    label->setText("Round 1");
    label->setShadowColor(Color::black());
    label->setShadowOffset({0, 1});
    root_->addSubview(label);
    auto doomed = View::create(Rect(400, 40, 30, 30));
    doomed->setBackgroundColor({0, 0, 1, 0.5f});
    root_->addSubview(doomed);

    // Each step changes the tree the earlier ones left. The first does nothing, since the first
    // frame on a new canvas is drawn whole anyway. The second output plays the steps again on the
    // tree as the first output left it.
    std::vector<std::function<void()>> steps = {
        [] {},
        [&] { nudge(*cloud, 0.35f, 0); },
        [&] { nudge(*cloud, 0.35f, 0.2f); },
        [&] { spinner->setTransform(AffineTransform::makeRotation(0.3f)); },
        [&] { spinner->setTransform(AffineTransform::makeRotation(1.1f)); },
        [&] { panel->setAlpha(0.5f); },
        [&] { blip->setHidden(true); },
        [&] { blip->setHidden(false); },
        [&] { label->setText("Round 2"); },
        [&] { doomed->removeFromSuperview(); },
        [&] { nudge(*big, -1.3f, 0.6f); },
        [&] { big->setTransform(AffineTransform::makeScale(-1, 1)); },
        [&] { label->setTextColor({1, 1, 0, 1}); },
        [&] {
            nudge(*cloud, 2, 0);
            spinner->setTransform(AffineTransform::makeRotation(2.0f));
        },
    };
    struct Output {
        int width, height;
        float scale, ox, oy;
        SDL_Rect box;
    };
    // The second output is a window with bars at its sides: at scale 1.625 the 480 × 320 points
    // make 780 × 520 pixels, and (900 − 780) / 2 = 60 is left on each side. The fractional scale
    // puts edges between pixels, where a redrawn patch is most likely to differ.
    for (const Output& o : {Output{960, 640, 2, 0, 0, {0, 0, 960, 640}},
                            Output{900, 520, 1.625f, 60, 0, {60, 0, 780, 520}}}) {
        SCOPED_TRACE("scale " + std::to_string(o.scale));
        // The backdrop matches the output texel for pixel at scale 2 alone. At the other scale it
        // is hidden, so that frames can still be drawn piecewise.
        sky->setHidden(o.scale != 2);
        // Two canvases with their own renderers see the same tree, so what one remembers of the
        // last frame cannot affect the other.
        Canvas piecewise(o.width, o.height), whole(o.width, o.height);
        ASSERT_TRUE(piecewise.ok() && whole.ok());
        int piecewiseFrames = 0;
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            const auto got = piecewise.frame(*root_, o.scale, o.ox, o.oy, o.box, false);
            const auto want = whole.frame(*root_, o.scale, o.ox, o.oy, o.box, true);
            // The frame of step 0 has nothing to build on and is not counted. Without this count
            // the comparison would also pass if each frame were simply redrawn whole.
            if (i > 0 && !piecewise.scene().lastDrawWasFull()) ++piecewiseFrames;
            // firstAt is set at the first difference alone, as differ is raised after it is
            // tested. The index k stands for x = k % width and y = k / width in the message.
            size_t differ = 0, firstAt = 0;
            for (size_t k = 0; k < got.size(); ++k)
                if (got[k] != want[k] && differ++ == 0) firstAt = k;
            EXPECT_EQ(differ, 0u) << "step " << i << ", first at x " << firstAt % o.width << " y "
                                  << firstAt / o.width;
        }
        EXPECT_EQ(piecewiseFrames, static_cast<int>(steps.size()) - 1) << "every change drawn piecewise";
    }
    // The full redraw is the offscreen picture itself.
    Canvas whole(960, 640);
    const auto full = whole.frame(*root_, 2, 0, 0, {0, 0, 960, 640}, true);
    SDL_Surface* offscreen = render::drawOffscreen(*root_, 2);
    ASSERT_NE(offscreen, nullptr);
    // Pixels are compared as raw values, so the offscreen surface has to use the same pixel layout
    // as the canvas.
    SDL_LockSurface(offscreen);
    size_t differ = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 960; ++x)
            differ += reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(offscreen->pixels) +
                                                        y * offscreen->pitch)[x] != full[y * 960 + x];
    SDL_UnlockSurface(offscreen);
    EXPECT_EQ(differ, 0u);
}

TEST_F(RendererTest, AnUnchangedTreeRedrawsNothingAndAMovedViewOnlyItsOldAndNewPlace) {
    auto back = View::create(Rect(0, 0, 480, 320));
    back->setBackgroundColor({0.3f, 0.5f, 0.9f, 1});
    root_->addSubview(back);
    // At scale 2 the box covers x 200 to 240 and y 200 to 220 in pixels.
    auto box = View::create(Rect(100, 100, 20, 10));
    box->setBackgroundColor({1, 1, 1, 1});
    root_->addSubview(box);
    Canvas canvas(960, 640);
    ASSERT_TRUE(canvas.ok());
    const SDL_Rect all{0, 0, 960, 640};
    canvas.frame(*root_, 2, 0, 0, all, false);
    EXPECT_TRUE(canvas.scene().lastDrawWasFull()) << "the first frame has nothing to build on";

    canvas.frame(*root_, 2, 0, 0, all, false);
    EXPECT_FALSE(canvas.scene().lastDrawWasFull());
    // No rectangle and no quad: a frame equal to the last one costs no drawing at all.
    EXPECT_TRUE(canvas.scene().dirtyRects().empty());
    EXPECT_EQ(canvas.scene().drawnQuads(), 0);

    // Five points are 10 pixels, so the new place is x 210 to 250. It overlaps the old one, and
    // together they span x 200 to 250.
    nudge(*box, 5, 0);
    canvas.frame(*root_, 2, 0, 0, all, false);
    ASSERT_FALSE(canvas.scene().lastDrawWasFull());
    long long area = 0;
    for (const SDL_Rect& r : canvas.scene().dirtyRects()) {
        area += static_cast<long long>(r.w) * r.h;
        // Each rectangle must reach over the whole span from 200 to 250, which means that the
        // overlapping old and new places are joined and not drawn twice.
        EXPECT_LE(r.x, 200);
        EXPECT_GE(r.x + r.w, 250);
    }
    // The old and new places, 50 × 20 pixels between them, with a pixel's margin round each.
    EXPECT_LE(area, 52 * 22);

    // Another origin (a resized window) starts again from scratch.
    canvas.frame(*root_, 2, 10, 0, all, false);
    // A moved origin shifts every pixel, so what the canvas holds is of no use for the next frame.
    EXPECT_TRUE(canvas.scene().lastDrawWasFull());
}

TEST_F(RendererTest, TheFrameChangesExactlyWhenWhatShowsChanges) {
    // A plain view without a colour draws nothing, so views whose changes should show are given
    // one.
    auto coloured = [](Rect frame) {
        auto v = View::create(frame);
        v->setBackgroundColor({0, 1, 0, 1});
        return v;
    };
    auto box = coloured(Rect(10, 10, 20, 20));
    auto label = Label::create(Rect(0, 0, 100, 20));
    label->setText("00:00");
    // Hidden from the start, with a coloured child inside: changes to that child must go unnoticed
    // until the last case shows the parent.
    auto hiddenParent = View::create(Rect(0, 0, 10, 10));
    hiddenParent->setHidden(true);
    auto underHidden = coloured(Rect(0, 0, 5, 5));
    hiddenParent->addSubview(underHidden);
    auto detached = coloured(Rect(0, 0, 5, 5));
    root_->addSubview(box);
    root_->addSubview(label);
    root_->addSubview(hiddenParent);
    writePNG(file("a.png"), 2, 2, [](int, int) { return kRed; });

    struct Case {
        const char* what;
        std::function<void()> change;
        // Whether the quads of the next frame differ from those of the last. Many setters are
        // called with nothing to show for it, and those frames must draw nothing.
        bool shows;
    };
    const Case cases[] = {
        {"move", [&] { box->setCenter({50, 50}); }, true},
        {"turn", [&] { box->setTransform(AffineTransform::makeRotation(0.1f)); }, true},
        {"fade", [&] { box->setAlpha(0.5f); }, true},
        {"colour", [&] { box->setBackgroundColor({1, 0, 0, 1}); }, true},
        {"text", [&] { label->setText("00:01"); }, true},
        {"text colour", [&] { label->setTextColor({1, 1, 1, 1}); }, true},
        {"add a child", [&] { box->addSubview(coloured(Rect(0, 0, 1, 1))); }, true},
        {"add a child that shows nothing", [&] { box->addSubview(View::create(Rect(0, 0, 1, 1))); }, false},
        {"picture", [&] { root_->addSubview(ImageView::create(std::string("a.png"))); }, true},
        {"under a hidden view", [&] { underHidden->setCenter({3, 3}); }, false},
        {"off the tree", [&] { detached->setCenter({3, 3}); }, false},
        {"the same value again", [&] { box->setCenter(box->center()); }, false},
        {"unhide", [&] { hiddenParent->setHidden(false); }, true},
    };
    // The canvas draws each frame over the last, as the window does: only a frame whose quads differ from the
    // last one's draws anything.
    Canvas canvas(480, 320);
    ASSERT_TRUE(canvas.ok());
    const SDL_Rect all{0, 0, 480, 320};
    // This first frame is the one the first case is compared with.
    canvas.frame(*root_, 1, 0, 0, all, false);
    // Each case is compared with the frame after the case before it, so the order matters: the
    // change under the hidden parent has to come before the parent is shown.
    for (const Case& c : cases) {
        c.change();
        canvas.frame(*root_, 1, 0, 0, all, false);
        EXPECT_EQ(canvas.drew(), c.shows) << c.what;
    }
}

// The test above compares frames on one canvas; here each change gets a new canvas and a new box,
// so none depends on another having worked.
TEST_F(RendererTest, ChangesMarkTheScreenForRedrawing) {
    // A box and a label that both show. The box is made afresh for every change, as a change to a hidden box
    // would not show.
    auto label = Label::create(Rect(0, 30, 100, 20));
    label->setText("0:00");
    root_->addSubview(label);
    std::shared_ptr<View> v;
    // Takes the old box away and puts a new one in its place. The changes capture v by reference,
    // so they act on the box made last.
    auto build = [&] {
        if (v) v->removeFromSuperview();
        v = View::create(Rect(0, 0, 10, 10));
        v->setBackgroundColor({1, 0, 0, 1});
        root_->addSubview(v);
    };
    auto coloured = [] {
        auto child = View::create(Rect(0, 0, 4, 4));
        child->setBackgroundColor({0, 0, 1, 1});
        return child;
    };
    const std::function<void()> changes[] = {
        [&] { v->setAlpha(0.5f); },
        [&] { v->setHidden(true); },
        [&] { v->setCenter({3, 3}); },
        [&] { v->setTransform(AffineTransform::makeRotation(1)); },
        [&] { v->setBackgroundColor(Color::white()); },
        [&] { v->addSubview(coloured()); },
        [&] { label->setText("0:12"); },
        [&] { label->setFont("Marker Felt", 24); },
    };
    const SDL_Rect all{0, 0, 480, 320};
    for (const auto& change : changes) {
        build();
        Canvas canvas(480, 320);
        ASSERT_TRUE(canvas.ok());
        canvas.frame(*root_, 1, 0, 0, all, false);
        // The first frame is drawn whole and the second must draw nothing. Without that quiet
        // frame, a renderer that always redraws would pass the check after the change.
        canvas.frame(*root_, 1, 0, 0, all, false);
        EXPECT_FALSE(canvas.drew());
        change();
        canvas.frame(*root_, 1, 0, 0, all, false);
        EXPECT_TRUE(canvas.drew());
    }
    // The label is not made afresh like the box, so the text and font set by the last two changes
    // are still there to be read back.
    EXPECT_EQ(label->text(), "0:12");
    EXPECT_EQ(label->fontFamily(), "Marker Felt");
    EXPECT_FLOAT_EQ(label->fontSize(), 24);
}
