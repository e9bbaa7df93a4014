// What recording costs a tick: the default world's tick with a held body whose target moves
// every tick, alone and with that move written to a replay file and flushed, as
// pelvanto --record does at most once a tick.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "bench/bench_worlds.h"
#include "replay/replay_file.h"

namespace pelvanto {
namespace {

void tickWithMoves(benchmark::State& state, bool recording) {
    auto world = makeBenchWorld("");
    applyReplayEvent(*world, {0, ReplayEventKind::Press, 40, 400, 300});
    const std::string path = (std::filesystem::temp_directory_path() / "pelvanto-bench.replay").string();
    ReplayWriter writer;
    std::string error;
    if (recording && !writer.open(path, 1, constants, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t tick = 0;
    for (auto _ : state) {
        // A target that changes every tick, as a mouse moving all the time gives.
        const ReplayEvent move{tick, ReplayEventKind::Move, 0, 300.0 + double(tick % 200), 300.0};
        applyReplayEvent(*world, move);
        if (recording) writer.write(move, error);
        world->step();
        ++tick;
    }
    if (recording) writer.end(tick, error);
    std::remove(path.c_str());
}

void BM_TickMovingTarget(benchmark::State& state) { tickWithMoves(state, false); }
void BM_TickMovingTargetRecorded(benchmark::State& state) { tickWithMoves(state, true); }

BENCHMARK(BM_TickMovingTarget)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickMovingTargetRecorded)->Unit(benchmark::kMicrosecond);

// The recorder's work alone: one move line formatted, written and flushed.
void BM_RecordMoveLine(benchmark::State& state) {
    const std::string path = (std::filesystem::temp_directory_path() / "pelvanto-bench-lines.replay").string();
    ReplayWriter writer;
    std::string error;
    if (!writer.open(path, 1, Constants{}, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t tick = 0;
    for (auto _ : state) {
        writer.write({tick, ReplayEventKind::Move, 0, 123.0 + double(tick % 500), 456.5}, error);
        ++tick;
    }
    writer.end(tick, error);
    std::remove(path.c_str());
}
BENCHMARK(BM_RecordMoveLine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelvanto
