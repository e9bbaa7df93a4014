// The pair law's lanes: one kernel written once over a vector type, built for SSE2 (the
// x86-64 baseline) and for AVX2 in a function of its own chosen when the CPU runs it, and the
// scalar law everywhere else (WebAssembly, other machines). AVX-512 is left out: the kernel is
// a few per cent of a tick, and on some CPUs its wide instructions slow the whole core down. No fused
// multiply-add anywhere: every product and sum rounds on its own, as in the scalar law.

#include "sim/pair_lanes.h"

#include <atomic>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define PELVANTO_X86_LANES 1
#endif

namespace pelvanto {

namespace {

void evaluateScalar(PairBatch& b, const ContactLaw& law) {
    for (std::size_t k = 0; k < b.count; ++k) {
        PairContact c;
        b.dist[k] = completePairContact({b.dx[k], b.dy[k], b.dz[k]}, b.sum[k], b.dvx[k], b.dvy[k], law, c);
        if (b.dist[k] == 0) continue;
        b.penaltyX[k] = c.penalty.x;
        b.penaltyY[k] = c.penalty.y;
        b.penaltyZ[k] = c.penalty.z;
        b.frictionX[k] = c.frictionX;
        b.frictionY[k] = c.frictionY;
    }
}

#ifdef PELVANTO_X86_LANES

typedef double Lanes2 __attribute__((vector_size(16)));
typedef double Lanes4 __attribute__((vector_size(32)));

// The square root of each lane, in place (by reference: a wide vector passed by value would
// change the calling convention between the builds).
inline void laneSqrt(Lanes2& v) { v = _mm_sqrt_pd(v); }
__attribute__((target("avx2"))) inline void laneSqrt(Lanes4& v) { v = _mm256_sqrt_pd(v); }

// Through references for the same reason as laneSqrt.
template <class V>
__attribute__((always_inline)) inline void loadLanes(V& v, const double* p) {
    __builtin_memcpy(&v, p, sizeof v);
}

template <class V>
__attribute__((always_inline)) inline void storeLanes(double* p, const V& v) {
    __builtin_memcpy(p, &v, sizeof v);
}

// completePairContact over sizeof(V) / 8 pairs at a time. A lane past `count`, or with a
// distance of 0, computes what it may (0 / 0 traps nothing); its results are never added.
// Inlined into each width's function so that it is built for that width's instructions.
template <class V>
__attribute__((always_inline)) inline void evaluateLanes(PairBatch& b, const ContactLaw& law) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(double);
    V kNB, friction, signBit;
    for (std::size_t l = 0; l < lanes; ++l) {
        kNB[l] = law.kNB;
        friction[l] = law.friction;
        signBit[l] = -0.0;
    }
    for (std::size_t k = 0; k < b.count; k += lanes) {
        V dx, dy, dz, sum, dvx, dvy;
        loadLanes(dx, b.dx + k);
        loadLanes(dy, b.dy + k);
        loadLanes(dz, b.dz + k);
        loadLanes(sum, b.sum + k);
        loadLanes(dvx, b.dvx + k);
        loadLanes(dvy, b.dvy + k);
        V dist = dx * dx + dy * dy + dz * dz;
        laneSqrt(dist);
        const V nx = dx / dist;
        const V ny = dy / dist;
        const V nz = dz / dist;
        const V p = dist - sum;
        const V f = kNB * (p * p);
        // The tangent's x is -ny: the sign flipped, as the scalar negation does, NaN included.
        typedef long long Bits __attribute__((vector_size(sizeof(V))));
        const V tx = V(Bits(ny) ^ Bits(signBit));
        const V ty = nx;
        const V q = friction * (tx * dvx + ty * dvy);
        storeLanes(b.dist + k, dist);
        storeLanes(b.penaltyX + k, f * nx);
        storeLanes(b.penaltyY + k, f * ny);
        storeLanes(b.penaltyZ + k, f * nz);
        storeLanes(b.frictionX + k, q * tx);
        storeLanes(b.frictionY + k, q * ty);
    }
}

void evaluateSse2(PairBatch& b, const ContactLaw& law) { evaluateLanes<Lanes2>(b, law); }
__attribute__((target("avx2"))) void evaluateAvx2(PairBatch& b, const ContactLaw& law) {
    evaluateLanes<Lanes4>(b, law);
}

#endif

LaneWidths compiledWidths() {
    LaneWidths w{{1}, 1};
#ifdef PELVANTO_X86_LANES
    __builtin_cpu_init();
    w.width[w.count++] = 2;
    if (__builtin_cpu_supports("avx2")) w.width[w.count++] = 4;
#endif
    return w;
}

// The widest width this CPU runs up to `most`.
std::size_t widestUpTo(std::size_t most) {
    const LaneWidths w = compiledWidths();
    std::size_t lanes = 1;
    for (std::size_t i = 0; i < w.count; ++i)
        if (w.width[i] <= most) lanes = w.width[i];
    return lanes;
}

std::atomic<std::size_t> chosenLanes{widestUpTo(PairBatch::widestLanes)};

}  // namespace

LaneWidths pairLaneWidths() { return compiledWidths(); }

std::size_t usePairLanes(std::size_t lanes) {
    return chosenLanes.exchange(widestUpTo(lanes == 0 ? PairBatch::widestLanes : lanes));
}

void evaluatePairBatch(PairBatch& batch, const ContactLaw& law, std::size_t lanes) {
    switch (lanes) {
#ifdef PELVANTO_X86_LANES
    case 2: return evaluateSse2(batch, law);
    case 4: return evaluateAvx2(batch, law);
#endif
    default: return evaluateScalar(batch, law);
    }
}

void evaluatePairBatch(PairBatch& batch, const ContactLaw& law) {
    evaluatePairBatch(batch, law, chosenLanes.load(std::memory_order_relaxed));
}

}  // namespace pelvanto
