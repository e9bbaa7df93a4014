// World::step side by side: for every bench world the all-pairs serial step (the reference,
// left out where it would take minutes), and the step on 1, 2, 4, 8 and every core and with the
// thread count it picks for itself. One iteration is one tick. Each run on threads reports
// `speedup`, the one-thread step's time per tick divided by its own, measured earlier in the
// same process on the same states; the reference's is `vsAllPairs`; `builds` is the share of
// substeps that built the contact grid, the rest reusing its candidate lists. Then the first tick of
// 5,000 balls, the burst out of the start square, by thread count.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_worlds.h"
#include "sim/step_phases.h"

namespace pelvanto {
namespace {

// Seconds per tick of each world's reference run and of its one-thread run.
std::map<std::string, double> referenceSeconds, oneThreadSeconds;

int allCores() { return availableCores(); }

// Ticks measured per run: enough for a steady figure, few for the slow ones.
std::int64_t ticksFor(const BenchWorld& w, bool reference) {
    const std::string name = w.name;
    if (name == "balls100000") return 8;
    if (name == "balls50000pile") return 8;
    if (name == "balls50000") return 16;
    if (!reference) return 64;
    if (name == "balls10000") return 2;
    if (name == "balls10000pile") return 1;
    if (name == "balls5000") return 4;
    return 64;
}

bool hasReference(const BenchWorld& w) {
    const std::string name = w.name;
    return name.rfind("balls50000", 0) != 0 && name != "balls100000";
}

// The first tick of a world, every body still in the start square, where every pair overlaps:
// each iteration builds the world afresh (not measured) and steps it once.
void firstTick(benchmark::State& state, const BenchWorld& w, int threads) {
    std::unique_ptr<World> world;
    for (auto _ : state) {
        state.PauseTiming();
        setBenchConstants(w.ini);
        world = std::make_unique<World>();
        world->build(1);
        world->setStepThreads(threads);
        state.ResumeTiming();
        world->step();
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = double(world->bodies.size());
    state.counters["threads"] = resolveStepThreads(threads, world->bodies.size());
}

void stepAllPairs(benchmark::State& state, const BenchWorld& w) {
    auto world = makeWarmBenchWorld(w);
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
    auto world = makeWarmBenchWorld(w);
    world->setStepThreads(threads);
    world->step();  // makes the workspace and starts the threads outside the measurement
    const ContactGrid& grid = world->workspace->grid;
    const std::uint64_t built = grid.substepsBuilt(), reused = grid.substepsReused();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        world->step();
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double builds = double(grid.substepsBuilt() - built);
    const double substeps = builds + double(grid.substepsReused() - reused);
    if (substeps > 0) state.counters["builds"] = builds / substeps;
    const double perTick = elapsed.count() / double(state.iterations());
    state.counters["bodies"] = double(world->bodies.size());
    state.counters["threads"] = resolveStepThreads(threads, world->bodies.size());
    if (threads == 1) oneThreadSeconds[w.name] = perTick;
    const auto one = oneThreadSeconds.find(w.name);
    if (one != oneThreadSeconds.end()) state.counters["speedup"] = one->second / perTick;
    const auto ref = referenceSeconds.find(w.name);
    if (ref != referenceSeconds.end()) state.counters["vsAllPairs"] = ref->second / perTick;
}

// Registered in table order: the reference of each world, then its thread counts upwards.
const bool registered = [] {
    for (const BenchWorld& w : benchWorlds) {
        const std::string base = std::string("Step/") + w.name;
        if (hasReference(w))
            benchmark::RegisterBenchmark((base + "/allPairsSerial").c_str(), stepAllPairs, w)
                ->Iterations(ticksFor(w, true))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        std::vector<std::pair<std::string, int>> variants;
        for (int t : {1, 2, 4, 8})
            if (t < allCores()) variants.push_back({"/threads:" + std::to_string(t), t});
        variants.push_back({"/threads:all", allCores()});
        variants.push_back({"/threads:auto", 0});
        for (const auto& v : variants)
            benchmark::RegisterBenchmark((base + v.first).c_str(), stepFast, w, v.second)
                ->Iterations(ticksFor(w, false))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    for (int t : {1, 2, 4, 8, 0})
        if (t < allCores() || t == 0)
            benchmark::RegisterBenchmark(("FirstTick/balls5000/threads:" + (t ? std::to_string(t) : "all")).c_str(),
                                         firstTick, benchWorldNamed("balls5000"), t ? t : allCores())
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    return true;
}();

}  // namespace
}  // namespace pelvanto
