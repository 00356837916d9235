// The cost of a match frame on the window's own path, against the least a frame can cost: one opaque full-screen
// copy in the same pixel format. Frames are drawn the way the window draws them on SDL's software renderer
// (drawIncremental into a target in the window's format, the kept tiles of the still world, the quads' own change
// detection, no read-back), over a whole flight with the camera following the arrow, one frame per 1/60 s of
// play; the floor is measured between the frames of the same run, so both see the same machine. The same flight
// again with 500 spent arrows lying in the field shows what a long match costs once the grass fills up. A shot
// coming down on a pile of 2,000 spent arrows, where the shots before it came down, shows what its landing costs
// a long practice session, against the same landing on an empty field in the same run.
//
// `bench_render_match --figures` prints only the figures of docs/PERFORMANCE.md's table, one a line: name value unit goal;
// with --general as well, the frames take the general path, which draws every view from its pictures.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/internal/OffscreenRenderer.h"
#include "platform/internal/SceneRenderer.h"
#include "tests/support/BenchSupport.h"

using platform::Rect;
using platform::RunLoop;

namespace {

constexpr int kSpentArrows = 500;
// The spent arrows of a long practice session, piled where its shots come down.
constexpr int kPiledArrows = 2000;
// --general: every view drawn from its pictures, as before the still world was kept in tiles.
bool generalPath = false;
constexpr double kFrame = 1.0 / 60;
// X11's usual visual, and so the window surface SDL's software renderer draws into.
constexpr Uint32 kWindowFormat = SDL_PIXELFORMAT_RGB888;

// A two-player match built the way the home screen builds it, with red's long shot just loosed: up and to the
// right, so that the camera leaves red behind and travels with the arrow until it lands.
// Where red's long shot comes to rest, in the arrows' own points, and how it lies there.
struct Rest {
    platform::Point center;
    float turn = 0;
};

struct Flight : bench::TwoPlayerMatch {
    // `piled` spent arrows lie around `rest`, where the shot will come to rest, as those of the shots before it
    // came down there.
    explicit Flight(bool spentArrows, int piled = 0, Rest rest = {}) : bench::TwoPlayerMatch(7) {
        RunLoop& loop = RunLoop::main();
        if (piled > 0) {
            std::mt19937 rng(2027);
            std::normal_distribution<float> x(rest.center.x, 40), tilt(rest.turn, 0.15f);
            std::uniform_real_distribution<float> y(rest.center.y - 6, rest.center.y + 6);
            for (int i = 0; i < piled; ++i) {
                auto arrow = KSArrow::create(Rect(0, 0, 61, 5), i % 2 ? "blue" : "red");
                arrow->setCenter({x(rng), y(rng)});
                arrow->setTransform(platform::AffineTransform::makeRotation(tilt(rng)));
                game->arrows_->addSubview(arrow);
                arrow->settle();
            }
        }
        if (spentArrows) {
            // Arrows of earlier shots stuck in the grass along the whole field, tilted as they came down.
            std::mt19937 rng(2024);
            std::uniform_real_distribution<float> x(0, 5000), y(255, 275), tilt(0.3f, 1.2f);
            for (int i = 0; i < kSpentArrows; ++i) {
                auto arrow = KSArrow::create(Rect(x(rng), y(rng), 61, 5), i % 2 ? "blue" : "red");
                const bool pointsRight = i % 2 == 0;
                arrow->setTransform(
                    platform::AffineTransform::makeRotation(pointsRight ? tilt(rng) : 3.1415927f - tilt(rng)));
                game->arrows_->addSubview(arrow);
                // As an arrow that came down in the match does once its turn has glided.
                arrow->settle();
            }
        }
        window->sendTouchBegan({240, 150});
        window->sendTouchMoved({140, 200});
        loop.runUntil(loop.now() + 0.15);
        window->sendTouchEnded({140, 200});
    }
    bool inFlight() const { return KSArrow::flyCount() != 0; }
    void step() { RunLoop::main().runUntil(RunLoop::main().now() + kFrame); }
};

// Found once, by a shot on an empty field, before any other match is made: a match's world is the only one.
Rest whereTheShotComesToRest() {
    static std::optional<Rest> rest;
    if (!rest) {
        Flight f(false);
        while (f.inFlight()) f.step();
        const auto& arrow = f.game->arrows_->subviews().back();
        const platform::AffineTransform t = arrow->transform();
        // A flying arrow is moved by its transform, from the place it was loosed at.
        const platform::Point c = arrow->center();
        rest = Rest{{c.x + t.tx, c.y + t.ty}, std::atan2(t.b, t.a)};
    }
    return *rest;
}

// A software renderer on a surface in the window's format, kept across frames, drawn as the window draws.
struct WindowPath {
    SDL_Surface* target;
    SDL_Renderer* renderer;
    std::unique_ptr<platform::render::SceneRenderer> scene;
    SDL_Rect viewport;
    float scale;
    explicit WindowPath(int s, Uint32 format = kWindowFormat) : scale(static_cast<float>(s)) {
        target = SDL_CreateRGBSurfaceWithFormat(0, 480 * s, 320 * s, 32, format);
        renderer = SDL_CreateSoftwareRenderer(target);
        scene = std::make_unique<platform::render::SceneRenderer>(renderer);
        scene->setLayerCaching(!generalPath, format);
        // KESTRIN_TILES=WxH measures another tile size than the renderer would choose.
        if (const char* t = std::getenv("KESTRIN_TILES")) {
            int tw = 0, th = 0;
            if (std::sscanf(t, "%dx%d", &tw, &th) == 2) scene->setTileSize(tw, th);
        }
        viewport = SDL_Rect{0, 0, target->w, target->h};
    }
    ~WindowPath() {
        scene.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(target);
    }
    WindowPath(const WindowPath&) = delete;
    WindowPath& operator=(const WindowPath&) = delete;
    void frame(const platform::View& root, bool full = false) {
        scene->drawIncremental(root, scale, 0, 0, viewport, full);
        SDL_RenderFlush(renderer);
    }
    void ahead() {
        if (!generalPath) scene->workAhead();
    }
};

// An opaque full-screen texture copied into a target of the same size, both in the window's format.
struct Floor : bench::Floor {
    explicit Floor(int scale) : bench::Floor(scale, kWindowFormat) {}
};

double seconds(std::chrono::steady_clock::time_point a) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
}

// Frame and floor times, one pair per frame of play.
struct Samples {
    std::vector<double> frame, floor;
    void add(const Samples& o) {
        frame.insert(frame.end(), o.frame.begin(), o.frame.end());
        floor.insert(floor.end(), o.floor.begin(), o.floor.end());
    }
};

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}
double mean(const std::vector<double>& v) {
    return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// One whole flight, from the release to the arrow's rest, each frame preceded by a floor copy.
Samples flight(int scale, bool spent) {
    Samples s;
    Flight f(spent);
    WindowPath window(scale);
    Floor floor(scale);
    window.frame(*f.window, true);
    // The match has been on screen for half a second of frames before the shot, as a player takes at least
    // that long to aim; the window did its work ahead after each of them.
    for (int i = 0; i < 30; ++i) window.ahead();
    while (f.inFlight()) {
        f.step();
        auto a = std::chrono::steady_clock::now();
        floor.frame();
        s.floor.push_back(seconds(a));
        a = std::chrono::steady_clock::now();
        window.frame(*f.window);
        s.frame.push_back(seconds(a));
        // As the window does once a frame is shown, in the time left before the next: the tiles the camera
        // is heading for. This is not part of the frame; it counts in the flight's processor time.
        window.ahead();
    }
    return s;
}

// The slowest frame of a shot's landing, in seconds: from the frame in which the arrow stops to half a second
// after (it comes to rest in the field's tiles a quarter of a second after it stops), the frames before it
// drawn and the work between frames done as in flight(), with `piled` spent arrows where it comes down.
double slowestLandingFrame(int scale, int piled) {
    const Rest rest = piled > 0 ? whereTheShotComesToRest() : Rest{};
    Flight f(false, piled, rest);
    WindowPath window(scale);
    window.frame(*f.window, true);
    for (int i = 0; i < 30; ++i) window.ahead();
    double slowest = 0;
    int after = -1;  // frames since the arrow stopped
    while (after < 30) {
        f.step();
        const auto a = std::chrono::steady_clock::now();
        window.frame(*f.window);
        const double t = seconds(a);
        if (after < 0 && !f.inFlight()) after = 0;
        if (after >= 0) {
            slowest = std::max(slowest, t);
            ++after;
        }
        window.ahead();
    }
    return slowest;
}

// The slowest landing frames on a pile and on an empty field, a few of each taken in turns so that both see the
// same machine: their medians.
struct Landings {
    double piled = 0, empty = 0;
};
Landings landings(int scale, int runs) {
    std::vector<double> piled, empty;
    for (int i = 0; i < runs; ++i) {
        empty.push_back(slowestLandingFrame(scale, 0));
        piled.push_back(slowestLandingFrame(scale, kPiledArrows));
    }
    return {median(piled), median(empty)};
}

void BM_FullScreenCopy(benchmark::State& state) {
    Floor floor(static_cast<int>(state.range(0)));
    floor.frame();
    for (auto _ : state) floor.frame();
}
BENCHMARK(BM_FullScreenCopy)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One whole flight a iteration; the counters compare its frames with the floor measured between them.
void matchFlight(benchmark::State& state, bool spent) {
    const int scale = static_cast<int>(state.range(0));
    Samples all;
    for (auto _ : state) all.add(flight(scale, spent));
    state.counters["frames"] = static_cast<double>(all.frame.size());
    state.counters["median_x_floor"] = median(all.frame) / median(all.floor);
    state.counters["mean_x_floor"] = mean(all.frame) / mean(all.floor);
    state.counters["frame_us"] = median(all.frame) * 1e6;
}
void BM_MatchFlight(benchmark::State& state) { matchFlight(state, false); }
void BM_MatchFlightSpentArrows(benchmark::State& state) { matchFlight(state, true); }
BENCHMARK(BM_MatchFlight)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFlightSpentArrows)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// A landing on the pile and one on an empty field a iteration; the counters are their slowest frames.
void BM_LandingOnAPile(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<double> piled, empty;
    for (auto _ : state) {
        empty.push_back(slowestLandingFrame(scale, 0));
        piled.push_back(slowestLandingFrame(scale, kPiledArrows));
    }
    state.counters["piled_ms"] = median(piled) * 1e3;
    state.counters["empty_ms"] = median(empty) * 1e3;
    state.counters["piled_x_empty"] = median(piled) / median(empty);
}
BENCHMARK(BM_LandingOnAPile)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

// The figures of docs/PERFORMANCE.md's table measured here.
void figures() {
    for (int scale : {1, 3}) {
        // Plain and spent flights alternate, so that the two see the same machine.
        Samples plain, spent;
        for (int i = 0; i < 3; ++i) {
            plain.add(flight(scale, false));
            spent.add(flight(scale, true));
        }
        std::printf("frame_median_x_copy_scale%d %.2f x <=2.5\n", scale, median(plain.frame) / median(plain.floor));
        std::printf("frame_mean_x_copy_scale%d %.2f x <=3\n", scale, mean(plain.frame) / mean(plain.floor));
        std::printf("spent_arrows_x_plain_scale%d %.2f x <=1.1\n", scale,
                    (median(spent.frame) / median(spent.floor)) / (median(plain.frame) / median(plain.floor)));
        std::fflush(stdout);
    }
    const Landings l = landings(2, 3);
    std::printf("landing_frame_ms_%d_arrows_scale2 %.2f ms <=4\n", kPiledArrows, l.piled * 1e3);
    std::printf("landing_frame_ms_empty_field_scale2 %.2f ms -\n", l.empty * 1e3);
    std::printf("landing_%d_arrows_x_empty_field_scale2 %.2f x <=1.2\n", kPiledArrows, l.piled / l.empty);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_Init(0);
    bench::resetWorld();
    bool onlyFigures = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--figures") == 0) onlyFigures = true;
        else if (std::strcmp(argv[i], "--general") == 0) generalPath = true;
    if (onlyFigures) {
        figures();
    } else {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    platform::render::shutdown();
    SDL_Quit();
    return 0;
}
