// The contact pass alone on chain worlds of growing size, all pairs against the grid, to place
// gridMinBodies; and the whole step on one thread against every core by size, to place
// bodiesPerThread. Each world is taken after the warm-up ticks.

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "bench/bench_worlds.h"
#include "sim/broad_phase.h"
#include "sim/step_phases.h"

namespace pelvanto {
namespace {

// A default-sized box holding `chains` chains of 10 nodes.
std::string chainWorld(std::int64_t chains) {
    return "_cnt_pel " + std::to_string(chains) + " _cnt_nodes 10 _cnt_balls 0 _W 800 _H 600";
}

void contactsAllPairs(benchmark::State& state) {
    auto world = makeBenchWorld(chainWorld(state.range(0)).c_str());
    const Box box{world->boxH, world->boxW};
    for (auto _ : state) {
        applyContactsAllPairs(box, world->bodies);
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = double(world->bodies.size());
}

void contactsGrid(benchmark::State& state) {
    auto world = makeBenchWorld(chainWorld(state.range(0)).c_str());
    const Box box{world->boxH, world->boxW};
    ContactGrid grid;
    std::vector<std::uint64_t> scratch(gatherScratchSize(world->bodies.size()));
    const ContactLaw law = contactLawOf();
    for (auto _ : state) {
        grid.build(box, world->bodies);
        grid.gather(box, scratch.data());
        for (std::size_t i = 0; i < world->bodies.size(); ++i) grid.applySum(i, *world->bodies[i], box, law);
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = double(world->bodies.size());
}

void stepByThreads(benchmark::State& state) {
    const std::string ini = "_W 2000 _H 1500 _cnt_balls 0 _cnt_nodes 20 _cnt_pel " + std::to_string(state.range(0));
    auto world = makeBenchWorld(ini.c_str());
    world->setStepThreads(int(state.range(1)));
    world->step();
    for (auto _ : state) {
        world->step();
        benchmark::ClobberMemory();
    }
    state.counters["bodies"] = double(world->bodies.size());
}

BENCHMARK(contactsAllPairs)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(12)->Arg(16)->Arg(32);
BENCHMARK(contactsGrid)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(12)->Arg(16)->Arg(32);
BENCHMARK(stepByThreads)
    ->ArgsProduct({{10, 25, 50, 75, 100}, {1, 2, 4, availableCores()}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace pelvanto
