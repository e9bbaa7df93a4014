// arcCosine against MPFR's arc cosine rounded to nearest at 53 bits, bit for bit: random inputs
// over [-1, 1] and over every exponent, runs of consecutive doubles where the reductions and the
// series' points change, the arguments the bending law takes, special values, and inputs whose
// arccos lies very near a midpoint between doubles, where only the exact path can decide.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim/arc_cosine.h"

namespace pelvanto {
namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

double fromBits(std::uint64_t b) {
    double v;
    std::memcpy(&v, &b, sizeof v);
    return v;
}

double correctArcCosine(double x) {
    mpfr_t v;
    mpfr_init2(v, 53);
    mpfr_set_d(v, x, MPFR_RNDN);
    mpfr_acos(v, v, MPFR_RNDN);
    const double r = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return r;
}

// Every x must give MPFR's bits; the first few that do not are listed.
void expectAllCorrect(const std::vector<double>& xs, double (*f)(double)) {
    long wrong = 0;
    std::string shown;
    for (double x : xs) {
        const double got = f(x), want = correctArcCosine(x);
        if (bitsOf(got) == bitsOf(want) || (std::isnan(got) && std::isnan(want))) continue;
        if (++wrong <= 5) {
            char line[160];
            std::snprintf(line, sizeof line, "  x %a: %a, MPFR %a\n", x, got, want);
            shown += line;
        }
    }
    EXPECT_EQ(wrong, 0) << "of " << xs.size() << " inputs:\n" << shown;
}

// n doubles uniform in [-1, 1), every multiple of 2^-53 equally likely.
std::vector<double> uniformInputs(long n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> xs(n);
    for (double& x : xs) x = static_cast<double>(random() >> 10) * 0x1p-53 - 1;
    return xs;
}

// n doubles of magnitude below 1 with a uniform exponent field, subnormals included, either sign.
std::vector<double> everyExponentInputs(long n, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<double> xs(n);
    for (double& x : xs) {
        const std::uint64_t r = random();
        const std::uint64_t exponent = random() % 1023;
        x = fromBits((r & 0x800fffffffffffffull) | (exponent << 52));
    }
    return xs;
}

// count consecutive doubles from `from` on, towards `towards`.
void appendRun(std::vector<double>& xs, double from, double towards, int count) {
    double x = from;
    for (int i = 0; i < count; ++i, x = std::nextafter(x, towards)) xs.push_back(x);
}

TEST(ArcCosine, SpecialValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double smallestNormal = std::numeric_limits<double>::min();
    struct Case {
        const char* name;
        double x;
    } cases[] = {
        {"+0", 0.0},
        {"-0", -0.0},
        {"1", 1.0},
        {"-1", -1.0},
        {"the double below 1", std::nextafter(1.0, 0.0)},
        {"the double above -1", std::nextafter(-1.0, 0.0)},
        {"1/2", 0.5},
        {"-1/2", -0.5},
        {"above 1/2", std::nextafter(0.5, 1.0)},
        {"below -1/2", std::nextafter(-0.5, -1.0)},
        {"the smallest subnormal", tiny},
        {"minus the smallest subnormal", -tiny},
        {"the largest subnormal", std::nextafter(smallestNormal, 0.0)},
        {"the smallest normal", smallestNormal},
        {"-2^-1000", -0x1p-1000},
        {"the bending of parallel links", 0.9999999},
        {"the bending of opposite links", -0.9999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bitsOf(arcCosine(c.x)), bitsOf(correctArcCosine(c.x)));
    }
    // Outside the domain, one quiet NaN whatever the machine, as every NaN the C library gives
    // may not be.
    const double outside[] = {nan, -nan, inf, -inf, std::nextafter(1.0, 2.0), std::nextafter(-1.0, -2.0), 2.0, -1e300};
    for (double x : outside) {
        SCOPED_TRACE(x);
        EXPECT_EQ(bitsOf(arcCosine(x)), bitsOf(nan));
    }
}

TEST(ArcCosine, UniformInputs) { expectAllCorrect(uniformInputs(1000000, 1), arcCosine); }

TEST(ArcCosine, InputsOfEveryExponent) { expectAllCorrect(everyExponentInputs(1000000, 2), arcCosine); }

TEST(ArcCosine, RunsOfConsecutiveDoubles) {
    std::vector<double> xs;
    // Next to 1 and -1, where arccos x is about sqrt(2 (1 - |x|)), and through 0 and the subnormals.
    appendRun(xs, 1.0, 0.0, 100000);
    appendRun(xs, -1.0, 0.0, 100000);
    appendRun(xs, 0.0, 1.0, 50000);
    appendRun(xs, -0.0, -1.0, 50000);
    appendRun(xs, std::numeric_limits<double>::min(), 0.0, 20000);
    appendRun(xs, std::numeric_limits<double>::min(), 1.0, 20000);
    // Across the change of reduction at |x| = 1/2.
    for (double side : {0.5, -0.5}) {
        appendRun(xs, side, 0.0, 20000);
        appendRun(xs, side, 2 * side, 20000);
    }
    // Across every change of the series' point, s = (k + 1/2) / 256, in all three reductions:
    // x = s itself, and x = 1 - 2 s^2 and its negative.
    for (int k = 0; k < 128; ++k) {
        const double s = (k + 0.5) / 256;
        const double reduced = 1 - 2 * s * s;
        for (double x : {s, -s, reduced, -reduced}) {
            appendRun(xs, x, 0.0, 200);
            appendRun(xs, x, 2 * x, 200);
        }
    }
    // Powers of two and their neighbours.
    for (int e = 1; e <= 1074; ++e) {
        const double p = std::ldexp(1.0, -e);
        for (double x : {p, -p, 1 - p, -(1 - p)}) appendRun(xs, std::nextafter(x, 0.0), 2.0 * x, 3);
    }
    expectAllCorrect(xs, arcCosine);
}

// What the bending law takes: 0.9999999 times the dot product of two unit link directions,
// each a difference of positions divided by its length, as the step forms them.
TEST(ArcCosine, TheBendingLawsArguments) {
    const double pi = std::acos(-1.0);
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> place(0, 2000), unit(0, 1);
    std::vector<double> xs;
    auto direction = [](double dx, double dy) {
        const double L = std::sqrt(dx * dx + dy * dy + 0.0 * 0.0);
        return std::pair<double, double>{dx / L, dy / L};
    };
    for (int i = 0; i < 1000000; ++i) {
        const double px = place(random), py = place(random);
        const double linkAngle = 2 * pi * unit(random);
        // Bends from straight to folded, with many nearly straight joints.
        const double bend = (i % 2 ? pi * unit(random) : std::ldexp(unit(random), -static_cast<int>(random() % 40)));
        const double n1x = px - 15 * std::cos(linkAngle), n1y = py - 15 * std::sin(linkAngle);
        const double n2x = n1x - 15 * std::cos(linkAngle + bend), n2y = n1y - 15 * std::sin(linkAngle + bend);
        const auto a = direction(px - n1x, py - n1y);
        const auto b = direction(n1x - n2x, n1y - n2y);
        xs.push_back(0.9999999 * (a.first * b.first + a.second * b.second + 0.0 * 0.0));
    }
    expectAllCorrect(xs, arcCosine);
}

// Inputs whose arccos lies very near a midpoint M between doubles: the nearest that
// tests/sim/arc_cosine_search.cpp found, within 2^-31 ulps, and tiny x = RN(pi/2 - M) for the
// midpoints next to pi/2, where arccos x - M = (pi/2 - M - x) - x^3/6 - ... is below half an ulp
// of x: from 2^-54 to 2^-42 ulps.
std::vector<double> hardToRound() {
    std::vector<double> xs = {
#include "tests/sim/arc_cosine_hard.inc"
    };
    mpfr_t halfPi, m;
    mpfr_init2(halfPi, 300);
    mpfr_init2(m, 300);
    mpfr_const_pi(halfPi, MPFR_RNDN);
    mpfr_div_2ui(halfPi, halfPi, 1, MPFR_RNDN);
    const double nearest = mpfr_get_d(halfPi, MPFR_RNDN);
    const double ulp = std::nextafter(nearest, 2.0) - nearest;
    for (int k = -2000; k < 2000; ++k) {
        // M = nearest + (k + 1/2) ulp, exact at 300 bits.
        mpfr_set_d(m, (k + 0.5) * ulp, MPFR_RNDN);
        mpfr_add_d(m, m, nearest, MPFR_RNDN);
        mpfr_sub(m, halfPi, m, MPFR_RNDN);
        xs.push_back(mpfr_get_d(m, MPFR_RNDN));
    }
    mpfr_clear(halfPi);
    mpfr_clear(m);
    return xs;
}

TEST(ArcCosine, HardToRoundInputs) {
    const std::vector<double> xs = hardToRound();
    expectAllCorrect(xs, arcCosine);
    expectAllCorrect(xs, arcCosineExact);
}

// The exact path alone, which the fast path calls for about one input in 2^13.
TEST(ArcCosine, ExactPathAlone) {
    std::vector<double> xs = uniformInputs(20000, 4);
    for (double x : everyExponentInputs(20000, 5)) xs.push_back(x);
    appendRun(xs, std::nextafter(1.0, 0.0), 0.0, 2000);
    appendRun(xs, std::nextafter(-1.0, 0.0), 0.0, 2000);
    appendRun(xs, 0.5, 0.0, 1000);
    appendRun(xs, 0.5, 1.0, 1000);
    expectAllCorrect(xs, arcCosineExact);
}

// The rounding test trusts arcCosineFastBound: the pair must be that close everywhere.
TEST(ArcCosine, FastPathStaysWithinItsBound) {
    std::vector<double> xs = uniformInputs(200000, 6);
    for (double x : everyExponentInputs(200000, 7)) xs.push_back(x);
    appendRun(xs, std::nextafter(1.0, 0.0), 0.0, 20000);
    for (int k = 1; k < 128; ++k) appendRun(xs, 1 - 2 * ((k - 0.5) / 256) * ((k - 0.5) / 256), 1.0, 300);
    mpfr_t exact, got;
    mpfr_init2(exact, 200);
    mpfr_init2(got, 200);
    double worst = 0, worstX = 0;
    for (double x : xs) {
        if (!(std::fabs(x) < 1)) continue;
        const ArcCosinePair p = arcCosineFast(x);
        mpfr_set_d(exact, x, MPFR_RNDN);
        mpfr_acos(exact, exact, MPFR_RNDN);
        mpfr_set_d(got, p.hi, MPFR_RNDN);
        mpfr_add_d(got, got, p.lo, MPFR_RNDN);
        mpfr_sub(got, got, exact, MPFR_RNDN);
        mpfr_div(got, got, exact, MPFR_RNDN);
        const double e = std::fabs(mpfr_get_d(got, MPFR_RNDN));
        if (e > worst) worst = e, worstX = x;
    }
    mpfr_clear(exact);
    mpfr_clear(got);
    EXPECT_LT(worst, arcCosineFastBound) << "relative error 2^" << std::log2(worst) << " at " << worstX;
}

}  // namespace
}  // namespace pelvanto
