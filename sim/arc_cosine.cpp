// The fast path of arcCosine, in pairs of doubles (a value is hi + lo): arccos x from arcsine,
// arcsine from a Taylor series about the nearest of 129 points of [0, 1/2], then a test whether
// the pair's error bound leaves the rounding in doubt, which sends about one input in 2^13 to
// the exact path. No FMA anywhere: exact products come from halves of 26 bits.
//
// Reduction, each step exact or carried in the pair:
//   |x| <= 1/2:  arccos x = pi/2 - asin x                      (asin is odd)
//   x > 1/2:     arccos x = 2 asin s,       s = sqrt((1 - x) / 2)
//   x < -1/2:    arccos x = pi - 2 asin s,  s = sqrt((1 + x) / 2)
// so s <= 1/2. For x beyond 1/2, 1 - |x| is exact (Sterbenz) and so is halving it; s is the
// rounded square root plus its Newton correction sl, |sl| <= 2^-52 s. With d = s - c about the
// series' point c, exact by Sterbenz, a1 d is exact as a1's first 26 bits times d's halves.
//
// Error of asin s, relative: the table's truncated series and rounded coefficients below 2^-72.1
// (tests/sim/arc_cosine_table.cpp --bounds prints it by row); d^2 w, at most 2^-17.8 of the
// result (the row about 1/256, where d is half of s), carries five roundings of 2^-53 (d^2, w's
// three, the product): 2^-68.5; the three sums that add it and the sl term to the pair's low
// part, 2^-70.7 each; the rest, in exact pairs or below 2^-76 (the sl term's truncation, a1's
// rest times d). In all 2^-67.7, and arccos x's error is at most that: pi/2 - asin and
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

// a * b exactly, as hi + lo (Dekker, from the halves).
inline Pair twoProduct(double a, double b) {
    const double p = a * b;
    const Pair x = splitDouble(a), y = splitDouble(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

// asin(s + sl) for 0 <= s <= 1/2 and |sl| <= 2^-52 s (0 unless withLow), as a pair whose lo
// need not be normalised. With d = s - c about the nearest point c:
//   asin = a0 + a1 d + d^2 w + sl (a1 + 2 a2 d + 3 a3 d^2),  w = a2 + a3 d + ... + a8 d^6,
// w in doubles, since d^2 w is below 2^-17.8 of the result, a0 + a1 d in pairs. sl comes last,
// so that the division that makes it runs beside the series.
template <bool withLow>
inline Pair arcSinePair(double s, double sl) {
    // 256 s rounded to an integer by the addition (ties to even): c = i/256.
    constexpr double integerShift = 0x1.8p52;
    const double shifted = s * 256 + integerShift;
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double* a = arcSineTable[bits & 0xff];
    // Exact: s lies within [c/2, 2c] (Sterbenz), or c = 0.
    const double d = s - (shifted - integerShift) * 0x1p-8;

    // w by Estrin's scheme, for a short chain of dependent operations.
    const double d2 = d * d;
    const double q0 = (a[6] + a[7] * d) + d2 * (a[8] + a[9] * d);
    const double q1 = (a[10] + a[11] * d) + d2 * a[12];
    const double w = q0 + (d2 * d2) * q1;

    // a1 d: a1's first 26 bits times d's halves, both exact, and the rest below 2^-35 of the
    // result.
    const Pair dd = splitDouble(d);
    const double p = a[4] * dd.hi;
    // a0 >= i/256 > |a1 d| or a0 = 0.
    const Pair r = fastTwoSum(a[0], p);
    double lo = (a[1] + (a[4] * dd.lo + a[5] * d)) + d2 * w;
    if (withLow) lo += sl * (a[2] + d * (2 * a[6] + d * (3 * a[7])));
    return {r.hi, r.lo + lo};
}

// arccos x for -1 < x < 1 as an unnormalised pair.
inline Pair arcCosinePair(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0.5) {
        const Pair a = arcSinePair<false>(ax, 0);
        const double ah = x < 0 ? -a.hi : a.hi;
        const double al = x < 0 ? -a.lo : a.lo;
        const Pair r = fastTwoSum(halfPiPair[0], -ah);
        return {r.hi, r.lo + (halfPiPair[1] - al)};
    }
    const double z = (1 - ax) * 0.5;
    const double root = std::sqrt(z);
    // sqrt z = root + (z - root^2) / 2 root to 2^-104, with root^2 formed exactly and
    // z - root^2 exact to its last rounding (z and root^2 are within a rounding of each other).
    const Pair square = twoProduct(root, root);
    const double sl = ((z - square.hi) - square.lo) / (root + root);
    const Pair a = arcSinePair<true>(root, sl);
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
