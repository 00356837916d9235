// The cost of one 0.0125 s step of the run loop (the arrow timer's interval) with 1, 10 and 100 timers.

#include <benchmark/benchmark.h>

#include <memory>

#include "platform/RunLoop.h"
#include "tests/support/BenchSupport.h"

using namespace platform;

namespace {

struct Target {
    long fired = 0;
    void tick() { ++fired; }
};

// Repeating timers at the game's intervals, so that some fire at every step and most wait.
void BM_Step(benchmark::State& state) {
    RunLoop& loop = RunLoop::main();
    bench::resetWorld();
    const double intervals[] = {0.0125, 0.05, 0.1, 1.0};
    auto target = std::make_shared<Target>();
    std::vector<std::shared_ptr<Timer>> timers;
    for (int i = 0; i < state.range(0); ++i)
        timers.push_back(Timer::scheduled(intervals[i % 4], target, &Target::tick, {}, true));
    for (auto _ : state) loop.advanceBy(0.0125);
    state.counters["fired/step"] = benchmark::Counter(static_cast<double>(target->fired) / state.iterations());
    bench::resetWorld();
}
BENCHMARK(BM_Step)->Arg(1)->Arg(10)->Arg(100);

// Every timer due at every step: the worst case of a step.
void BM_StepAllDue(benchmark::State& state) {
    RunLoop& loop = RunLoop::main();
    bench::resetWorld();
    auto target = std::make_shared<Target>();
    std::vector<std::shared_ptr<Timer>> timers;
    for (int i = 0; i < state.range(0); ++i)
        timers.push_back(Timer::scheduled(0.0125, target, &Target::tick, {}, true));
    for (auto _ : state) loop.advanceBy(0.0125);
    bench::resetWorld();
}
BENCHMARK(BM_StepAllDue)->Arg(1)->Arg(10)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
