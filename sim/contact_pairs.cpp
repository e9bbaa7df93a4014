// The contact pass of a build that keeps no candidate lists (bodies in flight): every
// touching pair found once, from the lower of two neighbouring cells, its law evaluated once,
// in vector lanes a batch at a time soon after both records were read; then each record's sum
// formed from the laws of its pairs in the order of the all-pairs pass: its earlier partners',
// its walls', its later ones'. On threads each share of the records does this for the pairs
// that meet its own, walking from a row of cells below its first record, so a pair that two
// shares meet is found by both and each forms its own sums alone.
// The laws are those the all-pairs pass evaluates, with the lower body as a, so every
// accumulator gets the same bits.

#include <algorithm>

#include "sim/broad_phase.h"
#include "sim/key_sort.h"
#include "sim/pair_lanes.h"
#include "sim/pair_law.h"

namespace pelvanto {

ContactGrid::PairRange ContactGrid::pairRangeOf(int share, int shares) const {
    const PartRange records = partOf(smallInGrid_, share, shares);
    const std::size_t perRecord = contacts_.size() / std::max<std::size_t>(placeOf_.size(), 1);
    return {std::uint32_t(records.first), std::uint32_t(records.last), records.first * perRecord,
            (records.last - records.first) * perRecord};
}

std::uint32_t ContactGrid::firstPairingRecord(std::uint32_t first) const {
    if (first == 0) return 0;
    // The records before `first` that pair with it or a later one lie from the cell below and
    // to the left of its own on; in the bottom row, the row above starts over at its left
    // edge, so from the first cell.
    const std::uint32_t columns = grid_.columns, c = byCell_[first].cell;
    if (c < columns) return 0;
    return cellEnd_[c - columns - std::uint32_t(c % columns > 0)];
}

bool ContactGrid::collectPairs(const ContactLaw& law, const PairRange& range, std::uint64_t* scratch) {
    // The range's room in the first third of listKeys_ takes the pairs as found (record << 32 |
    // record), in pairKeys() their keys by record, two a pair.
    std::uint64_t* found = listKeys_.data() + range.pairsFirst;
    PairContact* contacts = contacts_.data() + range.pairsFirst;
    const std::size_t capacity = range.capacity;
    const std::uint32_t first = range.first, last = range.last;
    // More shares than records: nothing for this one.
    if (first == last) return true;
    std::size_t m = 0;
    // Records p and q kept if they touch, by the law's own test, the same either way round, and
    // q is one of the range's or after it (p always comes before q). Written always, kept only
    // when it counts (and `counts`): no branch to mispredict.
    const auto pair = [&](const Entry& a, std::uint32_t p, std::uint32_t q, bool counts) {
        const Entry& b = byCell_[q];
        const double s = a.radius + b.radius;
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        found[m] = (std::uint64_t(p) << 32) | q;
        m += std::size_t(counts & (q >= first) & (s * s > ex * ex + ey * ey));
    };
    // The laws of the pairs found and not yet evaluated, [evaluated, m), the lower body as a, a
    // batch at a time: all of them (`all`) or whole batches only. A pair whose law adds nothing
    // (its bodies at one point) is dropped; those kept close up to [0, kept).
    thread_local PairBatch batch;
    std::size_t evaluated = 0, kept = 0;
    const auto evaluate = [&](bool all) {
        while (m - evaluated >= PairBatch::capacity || (all && evaluated < m)) {
            batch.count = std::min(PairBatch::capacity, m - evaluated);
            for (std::size_t k = 0; k < batch.count; ++k) {
                const std::uint32_t p = std::uint32_t(found[evaluated + k] >> 32);
                const std::uint32_t q = std::uint32_t(found[evaluated + k]);
                const bool pFirst = byCell_[p].body < byCell_[q].body;
                const ContactState a = stateAt(pFirst ? p : q), b = stateAt(pFirst ? q : p);
                batch.dx[k] = a.pos.x - b.pos.x;
                batch.dy[k] = a.pos.y - b.pos.y;
                batch.dz[k] = a.pos.z - b.pos.z;
                batch.sum[k] = a.radius + b.radius;
                batch.dvx[k] = b.velX - a.velX;
                batch.dvy[k] = b.velY - a.velY;
            }
            evaluatePairBatch(batch, law);
            for (std::size_t k = 0; k < batch.count; ++k)
                if (batch.adds(k)) {
                    contacts[kept] = batch.contactAt(k);
                    found[kept++] = found[evaluated + k];
                }
            evaluated += batch.count;
        }
    };
    // Before each record, the laws of the whole batches found so far; then room for every
    // candidate it may write: else the pairs do not fit.
    const auto room = [&](std::size_t most) {
        evaluate(false);
        return capacity - m > most;
    };
    if (!eachNeighbourPair(firstPairingRecord(first), std::min(last, smallInGrid_), room, pair)) return false;
    // A big body meets the small ones it reaches and the big ones after it.
    for (std::uint32_t p = std::max(first, smallInGrid_); p < last; ++p) {
        const Entry& a = byCell_[p];
        const std::size_t k = collectTouching<false>(a.body, a.x, a.y, a.radius, placeOf_[a.body], 0, scratch);
        for (std::size_t t = 0; t < k; ++t) {
            const std::uint32_t q = std::uint32_t(scratch[t]);
            if (q > p || q < smallInGrid_) {
                if (m == capacity) return false;
                found[m++] = (std::uint64_t(p) << 32) | q;
            }
        }
    }
    evaluate(true);
    m = kept;
    // By record, a counting sort: each pair's key in the runs of those of its records that are
    // the range's, in no order yet (the gather sorts the runs it reads).
    std::uint32_t* end = pairEnd_.data();
    std::fill(end + first, end + last, 0u);
    for (std::size_t t = 0; t < m; ++t) {
        const std::uint32_t p = std::uint32_t(found[t] >> 32), q = std::uint32_t(found[t]);
        if (p >= first) ++end[p];
        if (q < last) ++end[q];
    }
    for (std::uint32_t p = first, running = 0; p < last; ++p) {
        const std::uint32_t count = end[p];
        end[p] = running;
        running += count;
    }
    // Each run's start becomes its end as it fills.
    std::uint64_t* keys = pairKeys() + 2 * range.pairsFirst;
    for (std::size_t t = 0; t < m; ++t) {
        const std::uint32_t p = std::uint32_t(found[t] >> 32), q = std::uint32_t(found[t]);
        if (p >= first) keys[end[p]++] = (std::uint64_t(byCell_[q].body) << 32) | t;
        if (q < last) keys[end[q]++] = (std::uint64_t(byCell_[p].body) << 32) | t;
    }
    return true;
}

bool ContactGrid::gatherFoundPairs(const Box& box, const PairRange& range, std::uint64_t* scratch) {
    const ContactLaw law = contactLawOf();
    if (!collectPairs(law, range, scratch)) return false;
    // The records whose sum changes, those with pairs or at a wall, listed without a branch:
    // most records of a world in flight have neither.
    std::uint32_t* changed = changedRecords_.data() + range.first;
    std::size_t count = 0;
    for (std::uint32_t p = range.first, first = 0; p < range.last; first = pairEnd_[p++]) {
        changed[count] = p;
        count += std::size_t((pairEnd_[p] != first) | !clearOfWalls(byCell_[p], box));
    }
    std::uint64_t* keys = pairKeys() + 2 * range.pairsFirst;
    const PairContact* contacts = contacts_.data() + range.pairsFirst;
    for (std::size_t j = 0; j < count; ++j) {
        // What a body a few records on reads by its index.
        if (j + prefetchAhead < count) __builtin_prefetch(&forceOf_[byCell_[changed[j + prefetchAhead]].body]);
        const std::uint32_t p = changed[j];
        const std::uint32_t first = p > range.first ? pairEnd_[p - 1] : 0, last = pairEnd_[p];
        if (last - first > 1) sortKeys(keys + first, keys + last, scratch, placeOf_.size());
        const std::uint32_t k = byCell_[p].body;
        Vector3 force = forceOf_[k];
        std::uint32_t t = first;
        // An earlier partner took the role of a, this body that of b.
        for (; t < last && std::uint32_t(keys[t] >> 32) < k; ++t) addPairContactToB(force, contacts[std::uint32_t(keys[t])]);
        applyWallContact(stateAt(p), force, box, law);
        for (; t < last; ++t) addPairContactToA(force, contacts[std::uint32_t(keys[t])]);
        forceOf_[k] = force;
    }
    return true;
}

}  // namespace pelvanto
