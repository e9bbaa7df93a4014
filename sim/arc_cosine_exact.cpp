// The exact path of arcCosine, for the inputs whose rounding the fast path leaves in doubt.
// Integer arithmetic only: a value is n 32-bit words, least significant first, read as an
// integer over 2^F, F = 32 (n - 1), so the top word is the integer part. Every operation is
// exact or truncates once, by less than 2^-F. It reduces x as the fast path does, takes the
// square root by Newton's iteration on 1/sqrt, sums the arcsine series
//   asin s = sum_k t_k / (2k + 1),  t_0 = s,  t_k = t_(k-1) s^2 (2k - 1) / (2k),
// and rounds if the result's error interval holds one double; if not, it starts again wider.
// arccos x for a double x other than 1 is transcendental, never a midpoint between doubles,
// so some width decides; 160 bits have decided every input tried.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "sim/arc_cosine.h"
#include "sim/arc_cosine_table.h"

namespace pelvanto {

namespace {

constexpr int maxWords = 33;

struct Fixed {
    int n;
    std::uint32_t w[maxWords];
};

Fixed zero(int n) {
    Fixed a;
    a.n = n;
    std::memset(a.w, 0, sizeof a.w);
    return a;
}

// Words n-1 .. 0 of the value truncated to F bits; 0 <= v < 2^32.
Fixed fromDouble(double v, int n) {
    Fixed a = zero(n);
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 52) & 0x7ff;
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    int e = -1074;
    if (biased != 0) {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    int shift = e + 32 * (n - 1);
    if (shift < 0) {
        if (-shift >= 64) return a;
        m >>= -shift;
        shift = 0;
    }
    const int wi = shift / 32, bi = shift % 32;
    if (wi < n) a.w[wi] |= static_cast<std::uint32_t>(m << bi);
    if (wi + 1 < n) a.w[wi + 1] |= static_cast<std::uint32_t>(m >> (32 - bi));
    if (bi > 0 && wi + 2 < n) a.w[wi + 2] |= static_cast<std::uint32_t>(m >> (64 - bi));
    return a;
}

Fixed add(const Fixed& a, const Fixed& b) {
    Fixed r = zero(a.n);
    std::uint64_t carry = 0;
    for (int i = 0; i < a.n; ++i) {
        carry += std::uint64_t{a.w[i]} + b.w[i];
        r.w[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    return r;
}

// a - b for a >= b.
Fixed subtract(const Fixed& a, const Fixed& b) {
    Fixed r = zero(a.n);
    std::int64_t borrow = 0;
    for (int i = 0; i < a.n; ++i) {
        std::int64_t d = std::int64_t{a.w[i]} - b.w[i] - borrow;
        borrow = d < 0;
        if (d < 0) d += std::int64_t{1} << 32;
        r.w[i] = static_cast<std::uint32_t>(d);
    }
    return r;
}

bool less(const Fixed& a, const Fixed& b) {
    for (int i = a.n - 1; i >= 0; --i)
        if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
    return false;
}

bool isZero(const Fixed& a) {
    for (int i = 0; i < a.n; ++i)
        if (a.w[i]) return false;
    return true;
}

// a * b truncated to F bits; the product must be below 2^32.
Fixed multiply(const Fixed& a, const Fixed& b) {
    const int n = a.n;
    std::uint32_t full[2 * maxWords] = {};
    for (int i = 0; i < n; ++i) {
        std::uint64_t carry = 0;
        for (int j = 0; j < n; ++j) {
            carry += std::uint64_t{a.w[i]} * b.w[j] + full[i + j];
            full[i + j] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        full[i + n] = static_cast<std::uint32_t>(carry);
    }
    Fixed r = zero(n);
    for (int i = 0; i < n; ++i) r.w[i] = full[i + n - 1];
    return r;
}

// a * k, exact while below 2^32.
Fixed multiplySmall(const Fixed& a, std::uint32_t k) {
    Fixed r = zero(a.n);
    std::uint64_t carry = 0;
    for (int i = 0; i < a.n; ++i) {
        carry += std::uint64_t{a.w[i]} * k;
        r.w[i] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
    }
    return r;
}

// a / k, truncated.
Fixed divideSmall(const Fixed& a, std::uint32_t k) {
    Fixed r = zero(a.n);
    std::uint64_t rest = 0;
    for (int i = a.n - 1; i >= 0; --i) {
        rest = (rest << 32) | a.w[i];
        r.w[i] = static_cast<std::uint32_t>(rest / k);
        rest %= k;
    }
    return r;
}

// a / 2^k, truncated.
Fixed shiftRight(const Fixed& a, int k) {
    Fixed r = zero(a.n);
    const int words = k / 32, bits = k % 32;
    for (int i = 0; i + words < a.n; ++i) {
        std::uint64_t v = a.w[i + words];
        if (i + words + 1 < a.n) v |= std::uint64_t{a.w[i + words + 1]} << 32;
        r.w[i] = static_cast<std::uint32_t>(v >> bits);
    }
    return r;
}

Fixed one(int n) {
    Fixed a = zero(n);
    a.w[n - 1] = 1;
    return a;
}

// pi truncated to F bits: the table holds 1024 bits of its fraction.
Fixed pi(int n) {
    Fixed a = zero(n);
    for (int i = 0; i < n; ++i) a.w[n - 1 - i] = piWords[i];
    return a;
}

// sqrt z for 2^-54 <= z <= 1/4, within 8 units of 2^-F.
Fixed squareRoot(double z, int n) {
    // z = m 4^-e with 1/4 <= m < 1, all exact.
    double m = z;
    int e = 0;
    while (m < 0.25) {
        m *= 4;
        ++e;
    }
    const Fixed M = fromDouble(m, n);
    Fixed y = fromDouble(1 / std::sqrt(m), n);
    const Fixed unit = one(n);
    // y += y (1 - m y^2) / 2 doubles the correct bits, from about 50.
    for (int bits = 50; bits < 32 * (n - 1) + 4; bits *= 2) {
        const Fixed my2 = multiply(M, multiply(y, y));
        if (less(my2, unit)) y = add(y, shiftRight(multiply(y, subtract(unit, my2)), 1));
        else y = subtract(y, shiftRight(multiply(y, subtract(my2, unit)), 1));
    }
    return shiftRight(multiply(M, y), e);
}

// asin s for 0 <= s <= 1/2; adds at most 3 units a term to the error of s.
Fixed arcSine(const Fixed& s) {
    const Fixed u = multiply(s, s);
    Fixed t = s, sum = s;
    for (std::uint32_t k = 1;; ++k) {
        t = divideSmall(multiplySmall(multiply(t, u), 2 * k - 1), 2 * k);
        if (isZero(t)) break;
        sum = add(sum, divideSmall(t, 2 * k + 1));
    }
    return sum;
}

// The double nearest to a, ties to even; 2^-28 <= a < 4 and F >= 160.
double nearest(const Fixed& a) {
    const int F = 32 * (a.n - 1);
    int top = 32 * a.n - 1;
    auto bit = [&](int i) { return (a.w[i / 32] >> (i % 32)) & 1u; };
    while (!bit(top)) --top;
    std::uint64_t m = 0;
    for (int i = top; i > top - 53; --i) m = (m << 1) | bit(i);
    const bool half = bit(top - 53);
    bool sticky = false;
    for (int i = top - 54; i >= 0 && !sticky; --i) sticky = bit(i);
    if (half && (sticky || (m & 1))) ++m;
    if (m >> 53) {
        m >>= 1;
        ++top;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(top - F + 1023) << 52) | (m & ((std::uint64_t{1} << 52) - 1));
    double r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}

// arccos x in n words, within 8F units of 2^-F (about four times the worst sum of the above).
Fixed arcCosineFixed(double x, int n) {
    const double ax = std::fabs(x);
    if (ax <= 0.5) {
        const Fixed a = arcSine(fromDouble(ax, n));
        const Fixed halfPi = shiftRight(pi(n), 1);
        return x < 0 ? add(halfPi, a) : subtract(halfPi, a);
    }
    const Fixed a = arcSine(squareRoot((1 - ax) * 0.5, n));
    const Fixed twice = add(a, a);
    return x > 0 ? twice : subtract(pi(n), twice);
}

}  // namespace

double arcCosineExact(double x) {
    const int widths[] = {6, 16, maxWords};
    Fixed r = zero(1);
    for (int n : widths) {
        r = arcCosineFixed(x, n);
        Fixed err = zero(n);
        err.w[0] = static_cast<std::uint32_t>(8 * 32 * (n - 1));
        const double down = nearest(subtract(r, err));
        if (down == nearest(add(r, err))) return down;
    }
    return nearest(r);
}

}  // namespace pelvanto
