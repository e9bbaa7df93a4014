// The touching pairs of a substep, found once each from the cells and listed in the order of
// the all-pairs pass, and the two contact passes over them: the serial one, which adds each
// pair to both bodies, and the gather, in which each body adds its own share of its pairs.
//
// Why the order is exact: for body k the serial pass adds, in time order, the b-side of its
// pairs (j, k) with j < k ascending, then its walls, then the a-side of its pairs (k, j) with
// j > k ascending. The rows list the later partners ascending and the columns the earlier
// ones, and a pair that does not touch adds nothing, so every sum gets the same terms in the
// same order.

#include "sim/broad_phase.h"
#include "sim/step_pool.h"

#include <algorithm>

namespace pelvanto {

namespace {

inline std::uint64_t pairKey(std::uint32_t lower, std::uint32_t higher) {
    return (std::uint64_t(lower) << 32) | higher;
}

}  // namespace

bool ContactGrid::findPairsInRows(std::uint32_t firstRow, std::uint32_t lastRow, std::uint64_t* out,
                                  std::size_t capacity, std::size_t& found) const {
    // Each entry meets the rest of its own cell and the cell to its right (one contiguous run
    // in cell order) and the three cells above it: every neighbouring pair exactly once. Both
    // runs move forward with the entry's column, so they are found by walking, not searching.
    const Entry* entries = byCell_.data();
    std::size_t m = 0;
    found = 0;
    for (std::uint32_t y = firstRow; y < lastRow; ++y) {
        const std::size_t rowEnd = rowFirst_[y + 1];
        const std::size_t aboveEnd = y + 1 < grid_.rows ? rowFirst_[y + 2] : rowEnd;
        std::size_t right = rowFirst_[y], aboveFirst = rowEnd, aboveLast = rowEnd;
        for (std::size_t p = rowFirst_[y]; p < rowEnd; ++p) {
            // Kept in registers: the pair test is symmetric, equal sums and differences that
            // square alike, so neither body need be chosen as a.
            const double sx = entries[p].x, sy = entries[p].y, sr = entries[p].radius;
            const std::uint32_t sb = entries[p].body;
            // Columns x - 1 to x + 1, compared in 64 bits so that x - 1 never wraps below 0.
            const std::uint64_t x = entries[p].column;
            right = std::max(right, p + 1);
            while (right < rowEnd && entries[right].column <= x + 1) ++right;
            while (aboveFirst < aboveEnd && entries[aboveFirst].column + std::uint64_t(1) < x) ++aboveFirst;
            aboveLast = std::max(aboveLast, aboveFirst);
            while (aboveLast < aboveEnd && entries[aboveLast].column <= x + 1) ++aboveLast;
            // Every candidate is written, so there must be room for all of them.
            if (m + (right - p - 1) + (aboveLast - aboveFirst) > capacity) return false;
            auto meet = [&](std::size_t first, std::size_t last) {
                for (std::size_t q = first; q < last; ++q) {
                    const Entry& e = entries[q];
                    // The overlap test of computePairContact, term by term.
                    const double s = sr + e.radius;
                    const double ex = e.x - sx;
                    const double ey = e.y - sy;
                    out[m] = pairKey(std::min(sb, e.body), std::max(sb, e.body));
                    m += std::size_t(s * s > ex * ex + ey * ey);
                }
            };
            meet(p + 1, right);
            meet(aboveFirst, aboveLast);
        }
    }
    found = m;
    return true;
}

bool ContactGrid::findPairs(StepPool* pool) {
    if (!pool) {
        pairRuns_.resize(1);
        PairRun& run = pairRuns_[0];
        run.first = 0;
        run.fits = findPairsInRows(0, grid_.rows, pairs_.data(), pairs_.size(), run.count);
    } else {
        // Each thread takes the rows of an equal share of the entries and an equal share of
        // the room, so a thread in a crowd runs out of room no sooner than the whole would.
        const std::size_t threads = std::size_t(pool->threads());
        pairRuns_.resize(threads);
        const auto rowOfEntry = [&](std::size_t t) {
            if (t >= threads) return grid_.rows;
            const std::size_t target = inGrid_ * t / threads;
            const std::uint32_t* begin = rowFirst_.data();
            return std::uint32_t(std::upper_bound(begin, begin + grid_.rows, std::uint32_t(target)) - begin - 1);
        };
        auto find = [&](int, std::size_t t, std::size_t) {
            PairRun& run = pairRuns_[t];
            run.first = pairs_.size() * t / threads;
            const std::size_t room = pairs_.size() * (t + 1) / threads - run.first;
            const std::uint32_t firstRow = t == 0 ? 0 : rowOfEntry(t), lastRow = rowOfEntry(t + 1);
            run.fits = findPairsInRows(firstRow, std::max(firstRow, lastRow), pairs_.data() + run.first, room, run.count);
        };
        pool->forEachPart(threads, find);
    }
    for (const PairRun& run : pairRuns_)
        if (!run.fits) return false;
    sortPairsIntoRows();
    return true;
}



void ContactGrid::sortPairsIntoRows() {
    // Counting sort by the lower index; each row, a handful of partners, is then sorted.
    const std::size_t n = byIndex_.size();
    std::uint32_t* start = rowStart_.data();
    std::fill(start, start + n + 1, 0u);
    for (const PairRun& run : pairRuns_)
        for (std::size_t p = run.first; p < run.first + run.count; ++p) ++start[pairs_[p] >> 32];
    for (std::size_t i = 1; i <= n; ++i) start[i] += start[i - 1];
    for (const PairRun& run : pairRuns_)
        for (std::size_t p = run.first + run.count; p-- > run.first;) {
            const std::uint64_t key = pairs_[p];
            rowPartners_[--start[key >> 32]] = std::uint32_t(key);
        }
    // Most rows hold one partner or none: no call for them.
    for (std::size_t i = 0; i < n; ++i)
        if (start[i + 1] - start[i] > 1) sortIndices(&rowPartners_[start[i]], &rowPartners_[start[i + 1]]);
}

void ContactGrid::listEarlierPartners() {
    if (!pairsListed_ || earlierListed_) return;
    // Counting sort of the rows by partner, rows taken from the last: each column fills from
    // its end with lower indices as it goes, so it ends ascending.
    const std::size_t n = byIndex_.size();
    std::uint32_t* start = columnStart_.data();
    std::fill(start, start + n + 1, 0u);
    const std::size_t pairs = rowStart_[n];
    for (std::size_t p = 0; p < pairs; ++p) ++start[rowPartners_[p]];
    for (std::size_t i = 1; i <= n; ++i) start[i] += start[i - 1];
    for (std::size_t i = n; i-- > 0;)
        for (std::uint32_t p = rowStart_[i + 1]; p-- > rowStart_[i];)
            columnPartners_[--start[rowPartners_[p]]] = std::uint32_t(i);
    earlierListed_ = true;
}

void applyContactsGrid(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid) {
    const std::size_t n = bodies.size();
    if (grid.pairsListed()) {
        for (std::size_t i = 0; i < n; ++i) {
            std::size_t m;
            const std::uint32_t* later = grid.laterPartners(std::uint32_t(i), m);
            if (m == 0 && !grid.meetsWall(std::uint32_t(i))) continue;
            Body& a = *bodies[i];
            applyWallContact(a, box);
            for (std::size_t t = 0; t < m; ++t) applyPairContact(a, *bodies[later[t]]);
        }
        return;
    }
    std::uint32_t* later = grid.serialScratch();
    for (std::size_t i = 0; i < n; ++i) {
        Body& a = *bodies[i];
        const std::size_t m = grid.findTouching(std::uint32_t(i), true, later);
        applyWallContact(a, box);
        for (std::size_t t = 0; t < m; ++t) applyPairContact(a, *bodies[later[t]]);
    }
}

void gatherContacts(const Box& box, const std::vector<Body*>& bodies, const ContactGrid& grid,
                    std::uint32_t k, std::uint32_t* scratch) {
    PairContact c;
    if (grid.earlierListed()) {
        std::size_t m, laterCount;
        const std::uint32_t* earlier = grid.earlierPartners(k, m);
        grid.laterPartners(k, laterCount);
        if (m == 0 && laterCount == 0 && !grid.meetsWall(k)) return;
        Body& self = *bodies[k];
        for (std::size_t t = 0; t < m; ++t)
            if (computePairContact(*bodies[earlier[t]], self, c)) addPairContactToB(self, c);
        applyWallContact(self, box);
        const std::uint32_t* later = grid.laterPartners(k, m);
        for (std::size_t t = 0; t < m; ++t)
            if (computePairContact(self, *bodies[later[t]], c)) addPairContactToA(self, c);
        return;
    }
    Body& self = *bodies[k];
    const std::size_t m = grid.findTouching(k, false, scratch);
    std::size_t t = 0;
    // Earlier bodies took the role of a in the serial pass, with this body as b.
    for (; t < m && scratch[t] < k; ++t)
        if (computePairContact(*bodies[scratch[t]], self, c)) addPairContactToB(self, c);
    applyWallContact(self, box);
    for (; t < m; ++t)
        if (computePairContact(self, *bodies[scratch[t]], c)) addPairContactToA(self, c);
}

}  // namespace pelvanto
