// What following the physics costs a tick: the quantities measured once (what the panel and
// --series do after each tick) and the tick that counts the work, beside the plain tick, on the
// default world and on the 10,000 balls in flight and settled. Every run uses the thread count
// the step picks for itself, as the programs do.

#include <benchmark/benchmark.h>

#include "bench/bench_worlds.h"
#include "sim/quantities.h"

namespace pelvanto {
namespace {

void measure(benchmark::State& state, const char* name) {
    auto world = makeWarmBenchWorld(benchWorldNamed(name));
    QuantityScratch scratch;
    for (auto _ : state) benchmark::DoNotOptimize(measureQuantities(*world, scratch));
    state.counters["bodies"] = double(world->bodies.size());
}

void plainTick(benchmark::State& state, const char* name) {
    auto world = makeWarmBenchWorld(benchWorldNamed(name));
    for (auto _ : state) {
        world->step();
        benchmark::ClobberMemory();
    }
}

void countedTick(benchmark::State& state, const char* name) {
    auto world = makeWarmBenchWorld(benchWorldNamed(name));
    QuantityScratch scratch;
    WorkDone work;
    for (auto _ : state) {
        stepCountingWork(*world, work, scratch);
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    for (const char* name : {"default", "balls10000", "balls10000pile"}) {
        benchmark::RegisterBenchmark((std::string("Quantities/measure/") + name).c_str(), measure, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Quantities/plainTick/") + name).c_str(), plainTick, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("Quantities/countedTick/") + name).c_str(), countedTick, name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
}  // namespace pelvanto
