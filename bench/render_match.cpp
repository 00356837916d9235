// The cost of one frame of a real match, mid-flight (an arrow in the air, the camera following it), drawn
// offscreen on the software renderer at scales 1 and 3, beside the floor: one opaque full-screen texture copy of
// the same size. The same frame again with 500 spent arrows lying in the field, most of them off screen, shows
// what a long match costs once the grass fills up.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/Pixmap.h"
#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/SceneRenderer.h"

using platform::Point;
using platform::Rect;
using platform::RunLoop;

namespace {

constexpr double kTick = 0.0125;
constexpr int kSpentArrows = 500;

// A two-player match inside the application's root view, built the way the home screen builds it, and brought to
// the moment red's arrow is high in the air with the camera on it.
struct MidFlight : bench::TwoPlayerMatch {
    int visibleSpent = 0;  // spent arrows that fall inside the screen

    explicit MidFlight(bool spentArrows) : bench::TwoPlayerMatch(7) {
        RunLoop& loop = RunLoop::main();
        // A long pull down and to the left: red shoots up and to the right, and the camera leaves red behind.
        window->sendTouchBegan({240, 150});
        window->sendTouchMoved({140, 200});
        loop.runUntil(loop.now() + 0.15);
        window->sendTouchEnded({140, 200});
        loop.runUntil(loop.now() + 0.6);

        if (spentArrows) {
            // Arrows of earlier shots stuck in the grass along the whole field, tilted as they came down.
            std::mt19937 rng(2024);
            std::uniform_real_distribution<float> x(0, 5000), y(255, 275), tilt(0.3f, 1.2f);
            const float worldX = game->gameView_->frame().x();
            for (int i = 0; i < kSpentArrows; ++i) {
                auto arrow = KSArrow::create(Rect(x(rng), y(rng), 61, 5), i % 2 ? "blue" : "red");
                const bool pointsRight = i % 2 == 0;
                arrow->setTransform(platform::AffineTransform::makeRotation(pointsRight ? tilt(rng) : 3.1415927f - tilt(rng)));
                game->arrows_->addSubview(arrow);
                const float screenX = arrow->frame().x() + worldX;
                if (screenX + 61 > 0 && screenX < 480) ++visibleSpent;
            }
        }
    }

    bool inFlight() const { return KSArrow::flyCount() == 1; }
};

using bench::Floor;

// The window's own case: one software renderer kept across frames, cleared and drawn each frame, with no read
// back of the pixels (renderOffscreen adds a converting copy of the whole target for its Pixmap).
struct OwnRenderer {
    SDL_Surface* target;
    SDL_Renderer* renderer;
    std::unique_ptr<platform::render::SceneRenderer> scene;
    SDL_Rect viewport;
    float scale;
    explicit OwnRenderer(int s) : scale(static_cast<float>(s)) {
        target = SDL_CreateRGBSurfaceWithFormat(0, 480 * s, 320 * s, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer = SDL_CreateSoftwareRenderer(target);
        scene = std::make_unique<platform::render::SceneRenderer>(renderer);
        viewport = SDL_Rect{0, 0, target->w, target->h};
    }
    ~OwnRenderer() {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    OwnRenderer(const OwnRenderer&) = delete;
    OwnRenderer& operator=(const OwnRenderer&) = delete;
    void frame(const platform::View& root) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        scene->draw(root, scale, 0, 0, viewport);
        SDL_RenderFlush(renderer);
    }
};

template <class F>
double medianSeconds(F f, int runs = 101) {
    std::vector<double> t;
    f();
    for (int i = 0; i < runs; ++i) {
        const auto a = std::chrono::steady_clock::now();
        f();
        t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + runs / 2, t.end());
    return t[runs / 2];
}

// The floor at each scale, measured once so that every frame benchmark can report itself as a multiple of it.
double floorSeconds(int scale) {
    static double cached[4] = {0, 0, 0, 0};
    if (cached[scale] == 0) {
        Floor floor(scale);
        cached[scale] = medianSeconds([&] { floor.frame(); });
    }
    return cached[scale];
}

// The plain mid-flight frame through renderOffscreen at each scale, the baseline for the spent arrows.
double plainFrameSeconds(int scale) {
    static double cached[4] = {0, 0, 0, 0};
    if (cached[scale] == 0) {
        MidFlight m(false);
        cached[scale] = medianSeconds([&] { benchmark::DoNotOptimize(platform::renderOffscreen(*m.window, scale)); });
    }
    return cached[scale];
}

// Wall seconds per iteration of a timed loop, for counters that compare one frame with another.
template <class F>
double timedLoop(benchmark::State& state, F f) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) f();
    const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() ? total / static_cast<double>(state.iterations()) : 0;
}

void BM_FullScreenCopy(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)));
    floor.frame();
    for (auto _ : state) floor.frame();
}
BENCHMARK(BM_FullScreenCopy)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

void matchFrame(benchmark::State& state, bool spent) {
    const int scale = static_cast<int>(state.range(0));
    const double floor = floorSeconds(scale);
    const double plain = spent ? plainFrameSeconds(scale) : 0;
    MidFlight m(spent);
    if (!m.inFlight()) {
        state.SkipWithError("the arrow is not in the air");
        return;
    }
    platform::renderOffscreen(*m.window, scale);  // textures are made once, as in a running game
    const double frame =
        timedLoop(state, [&] { benchmark::DoNotOptimize(platform::renderOffscreen(*m.window, scale)); });
    state.counters["x_floor"] = frame / floor;
    if (spent) {
        state.counters["x_plain"] = frame / plain;
        state.counters["spent_on_screen"] = m.visibleSpent;
    }
}
void BM_MatchFrame(benchmark::State& state) { matchFrame(state, false); }
void BM_MatchFrameSpentArrows(benchmark::State& state) { matchFrame(state, true); }
BENCHMARK(BM_MatchFrame)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrameSpentArrows)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

void ownRendererFrame(benchmark::State& state, bool spent) {
    const int scale = static_cast<int>(state.range(0));
    const double floor = floorSeconds(scale);
    MidFlight m(spent);
    if (!m.inFlight()) {
        state.SkipWithError("the arrow is not in the air");
        return;
    }
    OwnRenderer r(scale);
    r.frame(*m.window);
    const double frame = timedLoop(state, [&] { r.frame(*m.window); });
    state.counters["x_floor"] = frame / floor;
    state.counters["quads_drawn"] = r.scene->drawnQuads();
    state.counters["quads_skipped"] = r.scene->skippedQuads();
}
void BM_MatchFrameOwnRenderer(benchmark::State& state) { ownRendererFrame(state, false); }
void BM_MatchFrameSpentArrowsOwnRenderer(benchmark::State& state) { ownRendererFrame(state, true); }
BENCHMARK(BM_MatchFrameOwnRenderer)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFrameSpentArrowsOwnRenderer)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_Init(0);
    platform::setLogSink([](const std::string&) {});
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();

    std::printf("\nmedian of 101 frames, software renderer, mid-flight:\n");
    for (int scale : {1, 3}) {
        const double copy = floorSeconds(scale);
        const double plain = plainFrameSeconds(scale);
        MidFlight m(true);
        const double spent =
            medianSeconds([&] { benchmark::DoNotOptimize(platform::renderOffscreen(*m.window, scale)); });
        std::printf("  scale %d (%d x %d): full-screen copy %.0f us, match frame %.0f us (%.2f x copy), "
                    "with %d spent arrows %.0f us (%.2f x copy, %.2f x plain)\n",
                    scale, 480 * scale, 320 * scale, copy * 1e6, plain * 1e6, plain / copy, kSpentArrows,
                    spent * 1e6, spent / copy, spent / plain);
    }
    benchmark::Shutdown();
    platform::setLogSink({});
    platform::render::shutdown();
    SDL_Quit();
    return 0;
}
