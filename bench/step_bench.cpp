// World::step side by side: for every bench world the all-pairs serial step (the reference),
// the step on one thread, on every core, and with the thread count it picks for itself.
// One iteration is one tick. Each fast run reports `speedup`, the reference's time per tick
// divided by its own, when the reference of its world ran earlier in the same process.

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "bench/bench_worlds.h"
#include "sim/step_phases.h"

namespace pelvanto {
namespace {

// Seconds per tick of each world's reference run.
std::map<std::string, double> referenceSeconds;

int allCores() { return int(std::max(1u, std::thread::hardware_concurrency())); }

// Ticks measured per run: enough for a steady figure, few for the slow reference.
std::int64_t ticksFor(const BenchWorld& w, bool reference) {
    const std::string name = w.name;
    if (!reference) return 64;
    if (name == "balls10000") return 2;
    if (name == "balls5000") return 4;
    return 64;
}

void stepAllPairs(benchmark::State& state, const BenchWorld& w) {
    auto world = makeBenchWorld(w.ini);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int s = 0; s < substepsPerTick; ++s) runSubstepAllPairs(*world);
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    referenceSeconds[w.name] = elapsed.count() / double(state.iterations());
    state.counters["bodies"] = double(world->bodies.size());
    state.counters["threads"] = 1;
}

// threads: 0 lets the step pick, as the desktop program does.
void stepFast(benchmark::State& state, const BenchWorld& w, int threads) {
    auto world = makeBenchWorld(w.ini);
    world->setStepThreads(threads);
    world->step();  // makes the workspace and starts the threads outside the measurement
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        world->step();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double perTick = elapsed.count() / double(state.iterations());
    state.counters["bodies"] = double(world->bodies.size());
    state.counters["threads"] = resolveStepThreads(threads, world->bodies.size());
    const auto ref = referenceSeconds.find(w.name);
    if (ref != referenceSeconds.end()) state.counters["speedup"] = ref->second / perTick;
}

// Registered in table order, the reference of each world before its fast runs.
const bool registered = [] {
    for (const BenchWorld& w : benchWorlds) {
        const std::string base = std::string("Step/") + w.name;
        benchmark::RegisterBenchmark((base + "/allPairsSerial").c_str(), stepAllPairs, w)
            ->Iterations(ticksFor(w, true))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        const struct {
            const char* label;
            int threads;
        } variants[] = {{"/threads:1", 1}, {"/threads:all", allCores()}, {"/threads:auto", 0}};
        for (const auto& v : variants)
            benchmark::RegisterBenchmark((base + v.label).c_str(), stepFast, w, v.threads)
                ->Iterations(ticksFor(w, false))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace pelvanto
