// The fast path of arcCosine, in pairs of doubles (a value is hi + lo): arccos x from arcsine,
// arcsine from a Taylor series about the nearest of 129 points of [0, 1/2], then a test whether
// the pair's error bound leaves the rounding in doubt, which sends about one input in 2^13 to
// the exact path. No FMA anywhere: exact products come from halves of 26 bits.
//
// Reduction, each step exact or carried in the pair:
//   |x| <= 1/2:  arccos x = pi/2 - asin x                      (asin is odd)
//   x > 1/2:     arccos x = 2 asin s,       s = sqrt((1 - x) / 2)
//   x < -1/2:    arccos x = pi - 2 asin s,  s = sqrt((1 + x) / 2)
// so s <= 1/2. For x beyond 1/2, 1 - |x| is exact (Sterbenz) and so is halving it. s is carried
// as sh + sl with sh of 26 bits, so that a1 times s's distance from the series' point is exact
// in two products.
//
// Error of asin s, relative: the table's truncated series and rounded coefficients below 2^-72.1
// (tests/sim/arc_cosine_table.cpp --bounds prints it by row); d^2 w, at most 2^-17.8 of the
// result (the row about 1/256, where d is half of s), carries six roundings of 2^-53: 2^-68.2;
// adding it and a1's low part to the pair's low part, 2^-70.7 each; the rest, in exact pairs
// or below 2^-73.6 (sl and the products with it, 2^-76.5 each). In all 2^-67.65, and arccos x's error is at most that: pi/2 - asin and
// pi - 2 asin halve it. The bound used is 2^-67; observed over millions of inputs, 2^-69.6.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "sim/arc_cosine.h"
#include "sim/arc_cosine_table.h"

namespace pelvanto {

namespace {

struct Pair {
    double hi, lo;
};

// a + b exactly, as hi + lo.
inline Pair twoSum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a + b exactly, when a is 0 or |a| >= |b|.
inline Pair fastTwoSum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// A double cut into halves of at most 26 significant bits each (Veltkamp): hi + lo = a.
inline Pair splitDouble(double a) {
    const double t = 134217729.0 * a;  // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

// asin(sh + sl) for 0 <= sh + sl <= 1/2, where sh has at most 26 significant bits and
// |sl| <= 2^-25 sh; as a pair whose lo need not be normalised. With d = sh + sl - c about the
// nearest point c: asin = a0 + a1 d + d^2 w, w = a2 + a3 d + ... + a9 d^7 in doubles, since
// d^2 w is below 2^-17.8 of the result; a0 + a1 d in pairs.
inline Pair arcSinePair(double sh, double sl) {
    // 256 sh rounded to an integer by the addition (ties to even): c = i/256.
    constexpr double integerShift = 0x1.8p52;
    const double shifted = sh * 256 + integerShift;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double* a = arcSineTable[bits & 0xff];
    // Exact, and of at most 26 significant bits: sh lies within [c/2, 2c] (Sterbenz), or c = 0.
    const double dh = sh - (shifted - integerShift) * 0x1p-8;
    const double dl = sl;

    // w by Estrin's scheme, for a short chain of dependent operations.
    const double d = dh + dl;
    const double d2 = d * d;
    const double q0 = (a[6] + a[7] * d) + d2 * (a[8] + a[9] * d);
    const double q1 = (a[10] + a[11] * d) + d2 * (a[12] + a[13] * d);
    const double w = q0 + (d2 * d2) * q1;

    // a1 dh as an exact product of two 26-bit numbers and a rest below 2^-35 of the result.
    const double p = a[4] * dh;
    // a0 >= i/256 > |a1 d| or a0 = 0.
    const Pair s = fastTwoSum(a[0], p);
    return {s.hi, s.lo + (((a[1] + (a[5] * dh + a[2] * dl))) + d2 * w)};
}

// arccos x for -1 < x < 1 as an unnormalised pair.
inline Pair arcCosinePair(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0.5) {
        const Pair h = splitDouble(ax);
        const Pair a = arcSinePair(h.hi, h.lo);
        const double ah = x < 0 ? -a.hi : a.hi;
        const double al = x < 0 ? -a.lo : a.lo;
        const Pair r = fastTwoSum(halfPiPair[0], -ah);
        return {r.hi, r.lo + (halfPiPair[1] - al)};
    }
    const double z = (1 - ax) * 0.5;
    const double root = std::sqrt(z);
    // sqrt z = sh + sl with sh of 26 bits: sh^2 and z - sh^2 are exact, and
    // sl = (z - sh^2) / (sqrt z + sh) within 2^-52 of itself.
    const double sh = splitDouble(root).hi;
    const double sl = (z - sh * sh) / (root + sh);
    const Pair a = arcSinePair(sh, sl);
    if (x > 0) return {2 * a.hi, 2 * a.lo};
    const Pair r = fastTwoSum(piPair[0], -2 * a.hi);
    return {r.hi, r.lo + (piPair[1] - 2 * a.lo)};
}

}  // namespace

ArcCosinePair arcCosineFast(double x) {
    const Pair r = arcCosinePair(x);
    return {r.hi, r.lo};
}

double arcCosine(double x) {
    // Also false for NaN.
    if (!(std::fabs(x) < 1)) {
        if (x == 1) return 0;
        if (x == -1) return piPair[0];
        return std::numeric_limits<double>::quiet_NaN();
    }
    const Pair r = arcCosinePair(x);
    // Rounding is monotonic: if both ends of the error interval round alike, so does arccos x.
    const double err = r.hi * arcCosineFastBound;
    const double up = r.hi + (r.lo + err);
    const double down = r.hi + (r.lo - err);
    if (up == down) return up;
    return arcCosineExact(x);
}

}  // namespace pelvanto
