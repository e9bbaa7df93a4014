#pragma once
// The arc cosine of the bending law, the program's own so that every machine computes the same
// bits: the C library's picks its code by CPU and rounds differently on each. It is correctly
// rounded (the double nearest to the exact value) and uses only +, -, *, / and sqrt, which IEEE
// arithmetic rounds correctly everywhere, and integer operations.

namespace pelvanto {

// arccos x rounded to the nearest double, for every x in [-1, 1]; a quiet NaN outside and for NaN.
double arcCosine(double x);

// The two paths of arcCosine, for tests. The fast one gives arccos x as hi + lo (lo not always
// below half an ulp of hi) with a relative error below arcCosineFastBound, for -1 < x < 1.
struct ArcCosinePair {
    double hi, lo;
};
constexpr double arcCosineFastBound = 0x1p-67;
ArcCosinePair arcCosineFast(double x);

// The exact path: fixed-point arithmetic on 32-bit words, widened until the rounding is certain;
// for -1 < x < 1.
double arcCosineExact(double x);

}  // namespace pelvanto
