// The pair law over a full batch of touching pairs of a pile, in each lane width this CPU runs:
// what the gather's lanes gain on the square root and the divisions alone.

#include <benchmark/benchmark.h>

#include <random>

#include "sim/pair_lanes.h"

namespace pelvanto {
namespace {

void pairBatch(benchmark::State& state) {
    const std::size_t lanes = std::size_t(state.range(0));
    const LaneWidths widths = pairLaneWidths();
    if (widths.width[widths.count - 1] < lanes) {
        state.SkipWithError("this CPU does not run these lanes");
        return;
    }
    PairBatch batch;
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> offset(-7, 7), speed(-40, 40);
    batch.count = PairBatch::capacity;
    for (std::size_t k = 0; k < batch.count; ++k) {
        batch.dx[k] = offset(random);
        batch.dy[k] = offset(random);
        batch.dz[k] = 0;
        batch.sum[k] = 12;
        batch.dvx[k] = speed(random);
        batch.dvy[k] = speed(random);
    }
    const ContactLaw law = contactLawOf();
    for (auto _ : state) {
        evaluatePairBatch(batch, law, lanes);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(batch.count));
}

BENCHMARK(pairBatch)->ArgName("lanes")->Arg(1)->Arg(2)->Arg(4);

}  // namespace
}  // namespace pelvanto
