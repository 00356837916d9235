// The cost of drawing one frame shaped like a match (two full-width backdrops, 20 small turned sprites, three
// labels) offscreen, beside the floor: one opaque full-screen texture copy of the same size.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/ImageView.h"
#include "platform/Label.h"
#include "platform/Pixmap.h"
#include "platform/Window.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/PicturePreparation.h"
#include "tests/support/BenchSupport.h"

using namespace platform;

namespace {

// A picture made in code at the given scale: f gives 0xAARRGGBB per pixel.
template <class F>
std::shared_ptr<Image> picture(float w, float h, int scale, F f) {
    // Width and height are in points and the surface is in pixels, so 480 x 320 at scale 3 is
    // filled as 1440 x 960.
    int pw = static_cast<int>(w * scale), ph = static_cast<int>(h * scale);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, pw, ph, 32, SDL_PIXELFORMAT_ARGB8888);
    // Rows are stepped by the surface's pitch, which may be wider than the pixels of a row. The
    // coordinates handed to f are fractions from 0 up to but not including 1, so a picture looks
    // the same at either scale.
    for (int y = 0; y < ph; ++y)
        for (int x = 0; x < pw; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
                f(static_cast<float>(x) / pw, static_cast<float>(y) / ph);
    SDL_Surface* prepared = render::preparePicture(s);
    SDL_FreeSurface(s);
    return std::make_shared<Image>("synthetic", prepared, pw, ph, scale);
}

// Each channel is clamped before it is scaled, so none can spill into its neighbour's bits; adding
// 0.5 rounds to the nearest step, and an alpha of 0.5 becomes 128.
uint32_t argb(float a, float r, float g, float b) {
    auto c = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, 1.f) * 255 + 0.5f); };
    return (c(a) << 24) | (c(r) << 16) | (c(g) << 8) | c(b);
}

// The world's origin lies at (-200, -480), so a backdrop placed at (200, 480) inside it lands on
// the frame's top left corner. The labels hang from the root instead and take frame coordinates
// directly.
std::shared_ptr<Window> matchLikeTree(int scale) {
    auto root = Window::create();
    auto world = View::create(Rect(-200, -480, 5000, 800));
    root->addSubview(world);
    auto sky = ImageView::create(picture(480, 320, scale, [](float x, float y) { return argb(1, 0.4f + 0.2f * x, 0.6f, 0.9f - 0.3f * y); }));
    sky->setFrame(Rect(200, 480, 480, 320));
    world->addSubview(sky);
    // The ground strip is transparent above its grass line, as the match's foreground is.
    auto ground = ImageView::create(picture(480, 320, scale, [](float x, float y) {
        // Green swings between 0.4 and 0.8, inside the range argb would clamp.
        return y < 0.6f ? 0u : argb(1, 0.2f, 0.6f + 0.2f * std::sin(x * 40), 0.2f);
    }));
    ground->setFrame(Rect(200, 480, 480, 320));
    world->addSubview(ground);
    // One picture is shared by all 20 sprites: an opaque disc out to 18 points, a half-transparent
    // rim to 20, and clear corners, so its edge has to be blended.
    auto sprite = picture(40, 40, scale, [](float x, float y) {
        float d = std::hypot(x - 0.5f, y - 0.5f);
        return d < 0.45f ? argb(1, 0.8f, 0.3f + y * 0.5f, 0.2f) : d < 0.5f ? argb(0.5f, 0.8f, 0.3f, 0.2f) : 0u;
    });
    for (int i = 0; i < 20; ++i) {
        auto v = ImageView::create(sprite);
        // The integer division makes two rows of ten. The last sprite, i = 19, is centred at (635,
        // 690) in the world, which is (435, 210) in the frame, so all of them are in view.
        v->setCenter({230.f + (i % 10) * 45.f, 600.f + (i / 10) * 90.f});
        v->setTransform(AffineTransform::makeRotation(0.3f * i));
        world->addSubview(v);
    }
    const char* texts[] = {"01:23", "185", "20.6\xCB\x9A"};
    for (int i = 0; i < 3; ++i) {
        auto label = Label::create(Rect(40.f + i * 150, 280, 120, 30));
        label->setFont("Marker Felt", 18);
        label->setTextAlignment(TextAlignment::Center);
        label->setShadowColor(Color::white());
        label->setShadowOffset({0, 1});
        label->setText(texts[i]);
        root->addSubview(label);
    }
    return root;
}

using bench::Floor;

void BM_MatchFrame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    auto root = matchLikeTree(scale);
    render::drawOffscreen(*root, scale);  // textures are made once, as in a running game
    for (auto _ : state) benchmark::DoNotOptimize(render::drawOffscreen(*root, scale));
}
BENCHMARK(BM_MatchFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// Draws the same tree as BM_MatchFrame, but through renderOffscreen; at equal scale the gap
// between the two is the price of that call over drawOffscreen.
void BM_MatchFrameWithReadback(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    auto root = matchLikeTree(scale);
    renderOffscreen(*root, scale);
    for (auto _ : state) benchmark::DoNotOptimize(renderOffscreen(*root, scale));
}
BENCHMARK(BM_MatchFrameWithReadback)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_FullScreenCopy(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)));
    // One copy before timing keeps any first-use cost out of the loop.
    floor.frame();
    for (auto _ : state) floor.frame();
}
BENCHMARK(BM_FullScreenCopy)->Arg(1)->Arg(3)->Unit(benchmark::kMicrosecond);

// The first call of f is not timed. With 101 runs the median is element 50, with 50 samples on
// either side, so a few interrupted frames do not move it; an even count would give the upper of
// the two middle samples. At least one run is needed.
template <class F>
double medianMicroseconds(F f, int runs = 101) {
    std::vector<double> t;
    f();
    for (int i = 0; i < runs; ++i) {
        auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
    return t[runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // No SDL subsystem is started, since everything here is drawn offscreen.
    SDL_Init(0);
    bench::resetWorld();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // This table has its own timing loop, so it is printed even when a filter leaves out the
    // registered benchmarks.
    std::printf("\nmedian of 101 frames, software renderer:\n");
    for (int scale : {1, 3}) {
        auto root = matchLikeTree(scale);
        Floor floor(scale);
        double frame = medianMicroseconds([&] { render::drawOffscreen(*root, scale); });
        double copy = medianMicroseconds([&] { floor.frame(); });
        std::printf("  scale %d (%d x %d): match frame %.0f us, full-screen copy %.0f us, ratio %.2f\n", scale,
                    480 * scale, 320 * scale, frame, copy, frame / copy);
    }
    benchmark::Shutdown();
    // The trees and floors of the loop are already destroyed here; the renderer shuts down while
    // SDL is still up.
    render::shutdown();
    SDL_Quit();
    return 0;
}
