#pragma once
// The costly part of the pair law (a square root, three divisions and the products after them)
// over a batch of touching pairs at once, one pair to a vector lane. A gather first runs the
// cheap overlap test over its candidates and packs the touching ones here; per body a batch
// would be half empty, so it fills one batch from many bodies, then adds the results one by
// one in its own fixed order. Each lane does the operations of completePairContact in its
// order, and IEEE arithmetic is exact per lane: every width gives the scalar law's bits.

#include <cstddef>
#include <cstdint>

#include "sim/pair_law.h"

namespace pelvanto {

// Touching pairs in separate arrays. The inputs of pair k: dx, dy, dz (a's place less b's),
// sum (of the radii), dvx, dvy (b's velocity less a's); evaluating it writes dist (0: the pair
// adds nothing), penalty and friction. A last, partly filled vector reads and writes inside
// the arrays, whose length is a multiple of every lane width.
struct PairBatch {
    static constexpr std::size_t capacity = 64;
    static constexpr std::size_t widestLanes = 4;
    static_assert(capacity % widestLanes == 0, "whole vectors");
    std::size_t count = 0;
    // The body each pair belongs to besides the one being gathered; the gather's own use.
    std::uint32_t other[capacity];
    alignas(64) double dx[capacity], dy[capacity], dz[capacity], sum[capacity], dvx[capacity], dvy[capacity];
    alignas(64) double dist[capacity], penaltyX[capacity], penaltyY[capacity], penaltyZ[capacity], frictionX[capacity], frictionY[capacity];

    bool adds(std::size_t k) const { return dist[k] != 0; }
    PairContact contactAt(std::size_t k) const {
        return {{penaltyX[k], penaltyY[k], penaltyZ[k]}, frictionX[k], frictionY[k]};
    }
};

// Evaluates pairs [0, count) of the batch with the widest lanes this CPU runs, or with those
// chosen by usePairLanes.
void evaluatePairBatch(PairBatch& batch, const ContactLaw& law);
// The same with `lanes` lanes (one of pairLaneWidths()).
void evaluatePairBatch(PairBatch& batch, const ContactLaw& law, std::size_t lanes);

// The lane widths this build has and this CPU runs, narrowest first; 1 is the scalar law.
struct LaneWidths {
    std::size_t width[3];
    std::size_t count;
};
LaneWidths pairLaneWidths();

// Makes evaluatePairBatch use the widest width up to `lanes` from now on (0: the widest); for tests and
// benchmarks that compare the widths on whole worlds. Returns the width used until now.
std::size_t usePairLanes(std::size_t lanes);

}  // namespace pelvanto
