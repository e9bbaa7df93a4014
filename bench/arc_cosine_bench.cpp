// The bending law's arc cosine against the C library's, per call: over arguments spread as the
// 50-chain world gives them (0.9999999 cos t, t uniform over the bends from straight to folded
// at right angles and past, a fifth of them beyond), and over [-1, 1] uniformly. items_per_second
// counts calls; the two sums must agree but in the rare input where the C library's rounding
// is not the nearest.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sim/arc_cosine.h"

namespace pelvanto {
namespace {

constexpr int inputCount = 4096;

std::vector<double> bendingInputs() {
    std::mt19937_64 random(1);
    std::uniform_real_distribution<double> bend(0, 1.9);
    std::vector<double> xs(inputCount);
    for (double& x : xs) x = 0.9999999 * std::cos(bend(random));
    return xs;
}

std::vector<double> uniformInputs() {
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::vector<double> xs(inputCount);
    for (double& x : xs) x = unit(random);
    return xs;
}

void timeArcCosine(benchmark::State& state, double (*f)(double), const std::vector<double>& xs) {
    double sum = 0;
    for (auto _ : state) {
        for (double x : xs) sum += f(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(xs.size()));
}

double libraryArcCosine(double x) { return std::acos(x); }

const bool registered = [] {
    static const std::vector<double> bending = bendingInputs(), uniform = uniformInputs();
    for (const auto& [inputs, xs] : {std::pair{"bending", &bending}, std::pair{"uniform", &uniform}}) {
        benchmark::RegisterBenchmark((std::string("ArcCosine/own/") + inputs).c_str(), timeArcCosine, arcCosine, *xs);
        benchmark::RegisterBenchmark((std::string("ArcCosine/library/") + inputs).c_str(), timeArcCosine,
                                     libraryArcCosine, *xs);
    }
    return true;
}();

}  // namespace
}  // namespace pelvanto
