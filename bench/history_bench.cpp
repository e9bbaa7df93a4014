// The memory of the window's history: what a minute of run holds (64 ticks a second, the
// window's pace) on the default world and on 10,000 balls, with a held body whose target
// moves every tick, the most mouse records a run can make; and, over a long run against a
// small bound, that the memory never passes it. Counters, not timings, are the result.

#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_worlds.h"
#include "replay/replay_file.h"
#include "replay/run_history.h"

namespace pelvanto {
namespace {

constexpr std::uint64_t ticksPerMinute = 64 * 60;

// Runs `ticks` live ticks of `world` with the mouse moving every tick; the most bytes held.
std::size_t runWithHistory(World& world, RunHistory& history, std::uint64_t ticks) {
    applyReplayEvent(world, {0, ReplayEventKind::Press, world.bodies.size() - 1, 400, 300});
    history.begin(world, 0);
    std::size_t most = history.bytes();
    for (std::uint64_t t = 0; t < ticks; ++t) {
        applyReplayEvent(world, {t, ReplayEventKind::Move, 0, 300.0 + double(t % 200), 300.0});
        history.beforeStep(world, t);
        world.step();
        history.afterStep(world, t + 1);
        most = std::max(most, history.bytes());
    }
    return most;
}

// The bytes a minute of run holds, measured over `ticks` ticks and scaled to a minute.
void perMinute(benchmark::State& state, const char* name, std::uint64_t ticks) {
    for (auto _ : state) {
        auto world = makeWarmBenchWorld(benchWorldNamed(name));
        RunHistory history;
        const std::size_t before = history.bytes();
        runWithHistory(*world, history, ticks);
        state.counters["MB_per_minute"] =
            double(history.bytes() - before) * double(ticksPerMinute) / double(ticks) / double(1 << 20);
        state.counters["bound_MB"] = double(HistoryLimits{}.bytes) / double(1 << 20);
        state.counters["minutes_to_bound"] =
            double(HistoryLimits{}.bytes) / (double(history.bytes()) * double(ticksPerMinute) / double(ticks));
    }
}

void BM_HistoryPerMinuteDefault(benchmark::State& state) { perMinute(state, "default", ticksPerMinute); }
void BM_HistoryPerMinuteBalls10000(benchmark::State& state) { perMinute(state, "balls10000", 640); }
BENCHMARK(BM_HistoryPerMinuteDefault)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryPerMinuteBalls10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Half an hour of the default world against a bound of 1 MB: the most bytes ever held, the
// bound, and how far back the history still reaches at the end.
void BM_HistoryStaysWithinBound(benchmark::State& state) {
    for (auto _ : state) {
        auto world = makeWarmBenchWorld(benchWorldNamed("default"));
        HistoryLimits limits;
        limits.bytes = std::size_t(1) << 20;
        RunHistory history(limits);
        const std::size_t most = runWithHistory(*world, history, 30 * ticksPerMinute);
        state.counters["most_bytes"] = double(most);
        state.counters["bound_bytes"] = double(limits.bytes);
        state.counters["within"] = most <= limits.bytes ? 1 : 0;
        state.counters["ticks_held"] = double(history.last() - history.first());
        state.counters["snapshots"] = double(history.snapshotCount());
    }
}
BENCHMARK(BM_HistoryStaysWithinBound)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelvanto
