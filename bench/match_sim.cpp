// A scripted two-player match of 20 shots played on the virtual clock, headless and without drawing: how long a
// whole match takes on this machine, and how many seconds of play pass per second of wall time. This is what
// bounds a headless run of a long script and every match test.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/BenchSupport.h"

using platform::Point;
using platform::Rect;
using platform::RunLoop;

namespace {

constexpr int kShots = 20;
constexpr double kTick = 0.0125;          // the arrows' flight step
constexpr double kSettlingDelay = 1.2;    // from the arrow's rest to the end of the shot
constexpr double kPan = 1.0;              // the camera's swing to the next shooter
constexpr double kAimHandOver = 0.15;     // the figure takes the aim 0.1 s after a move

using Match = bench::TwoPlayerMatch;

// One turn: dismiss the turn picture if it shows, draw and loose, let the arrow land, wait out the settling delay
// and the pan. The drags are short, so every arrow lands in the grass between the figures and the match runs all
// 20 shots. Returns false if the turn could not be played (no shooter, or an arrow that never came down).
bool playShot(Match& m) {
    RunLoop& loop = RunLoop::main();
    if (m.game->isPaused()) {
        m.window->sendTouchBegan({240, 160});
        m.window->sendTouchEnded({240, 160});
    }
    auto shooter = KSPlayer::currentPlayer();
    if (!shooter) return false;
    // Drawn like a bow string: red pulls down and to the left to shoot right, blue down and to the right.
    const Point from{240, 150};
    const Point to = shooter->playerId() == 0 ? Point{190, 200} : Point{290, 200};
    m.window->sendTouchBegan(from);
    m.window->sendTouchMoved(to);
    loop.runUntil(loop.now() + kAimHandOver);
    m.window->sendTouchEnded(to);
    if (KSArrow::flyCount() == 0) return false;
    for (int i = 0; i < 4000 && KSArrow::flyCount() != 0; ++i) loop.runUntil(loop.now() + kTick);
    if (KSArrow::flyCount() != 0) return false;
    loop.runUntil(loop.now() + kSettlingDelay + kPan + kTick);
    return true;
}

void BM_MatchSim(benchmark::State& state) {
    double simulated = 0;
    long hits = 0;
    long failed = 0;
    unsigned long long seed = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Match m(seed++);
        for (int shot = 0; shot < kShots; ++shot) {
            if (!playShot(m)) ++failed;
        }
        for (const auto& p : KSPlayer::players())
            if (p->health() < 100) ++hits;
        if (m.game->isGameOver()) ++failed;
        simulated += RunLoop::main().now();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["sim_per_wall"] = wall > 0 ? simulated / wall : 0;
    state.counters["sim_s_per_match"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["figures_hit"] = benchmark::Counter(static_cast<double>(hits), benchmark::Counter::kAvgIterations);
    state.counters["failed_turns"] = benchmark::Counter(static_cast<double>(failed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MatchSim)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // No window and no sound device, as in the tests and --headless.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
