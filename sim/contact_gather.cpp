// Each body's touching partners, found in the grid's cells or in its list of candidates, and
// its contact sum, added in the order of the all-pairs pass: the gather of the contact pass.
// On one thread over the lists, the all-pairs pass itself instead: each body's wall, then its
// pairs with later bodies, evaluated once for both, body by body in index order; every body
// thus gets its earlier partners' laws in ascending order, its wall, then its later partners'.
// Either way the overlap test runs pair by pair, and the touching pairs of many bodies go
// through the rest of the law together in vector lanes (pair_lanes.h) before their sums are
// added, one by one, in that order.

#include <algorithm>
#include <cmath>

#include "sim/broad_phase.h"
#include "sim/key_sort.h"
#include "sim/pair_lanes.h"
#include "sim/pair_law.h"

namespace pelvanto {

// Gathers whose touching pairs fill one batch, evaluated in lanes, then added gather by gather
// in the order they were put in: each gather's body and record, its first pair, and where its
// wall falls among its pairs. Pairs before the wall are the body's earlier partners (it is their
// b), those after it its later ones (it is their a). A gather may run on into the next batch.
// With `bothBodies`, each pair is added to its other body as well (each pair evaluated once).
template <bool bothBodies>
struct ContactGrid::GatherRun {
    // A wall not reached yet: every pair of the gather in this batch comes before it.
    static constexpr std::uint32_t wallLater = 0xFFFFFFFFu;
    struct Gather {
        std::uint32_t body, record, first, wall;
        bool wallHere;
    };
    ContactGrid& grid;
    const Box& box;
    const ContactLaw law;
    PairBatch& pairs;
    Gather gathers[PairBatch::capacity];
    std::size_t count = 0;

    GatherRun(ContactGrid& g, const Box& b, PairBatch& batch) : grid(g), box(b), law(contactLawOf()), pairs(batch) {
        pairs.count = 0;
    }

    // Starts the gather of `body` at `record`; `wallNow` when it has no earlier partners here.
    void start(std::uint32_t body, std::uint32_t record, bool wallNow) {
        if (count == PairBatch::capacity) add();
        const std::uint32_t first = std::uint32_t(pairs.count);
        gathers[count++] = {body, record, first, wallNow ? first : wallLater, wallNow};
    }
    // The wall of the gather under way comes here, after its earlier partners.
    void reachWall() {
        gathers[count - 1].wall = std::uint32_t(pairs.count);
        gathers[count - 1].wallHere = true;
    }
    // The touching pairs of the gather under way with the records of keys[t, end), it their a
    // (ownIsA) or their b: keys as collectTouching writes them, or records alone.
    template <bool ownIsA, typename Key>
    void put(const ContactState& own, const Key* keys, std::size_t t, std::size_t end);
    static std::uint32_t recordOf(std::uint64_t key) { return std::uint32_t(key); }
    static std::uint32_t recordOf(std::uint32_t record) { return record; }
    // Adds the batch to the grid's forces and empties it, carrying the gather under way on.
    void add();
};

template <bool bothBodies>
template <bool ownIsA, typename Key>
void ContactGrid::GatherRun<bothBodies>::put(const ContactState& own, const Key* keys, std::size_t t,
                                             std::size_t end) {
    while (t < end) {
        if (pairs.count == PairBatch::capacity) {
            const Gather on = gathers[count - 1];
            add();
            // Its wall is added if it was reached; its pairs go on from the first of the batch.
            gathers[count++] = {on.body, on.record, 0, on.wall == wallLater ? wallLater : 0, false};
        }
        const std::size_t stop = std::min(end, t + (PairBatch::capacity - pairs.count));
        for (; t < stop; ++t) {
            const std::uint32_t q = recordOf(keys[t]);
            const Entry& e = grid.byCell_[q];
            const Motion& motion = grid.byCellMotion_[q];
            // Written always, kept only when the pair touches: no branch to mispredict. The
            // terms of computePairContact with a and b in their roles.
            const std::size_t k = pairs.count;
            pairs.other[k] = e.body;
            if (ownIsA) {
                pairs.dx[k] = own.pos.x - e.x;
                pairs.dy[k] = own.pos.y - e.y;
                pairs.dz[k] = own.pos.z - motion.z;
                pairs.sum[k] = own.radius + e.radius;
                pairs.dvx[k] = motion.velX - own.velX;
                pairs.dvy[k] = motion.velY - own.velY;
            } else {
                pairs.dx[k] = e.x - own.pos.x;
                pairs.dy[k] = e.y - own.pos.y;
                pairs.dz[k] = motion.z - own.pos.z;
                pairs.sum[k] = e.radius + own.radius;
                pairs.dvx[k] = own.velX - motion.velX;
                pairs.dvy[k] = own.velY - motion.velY;
            }
            // Its overlap test: its differences are these negated, which leaves their squares.
            const double s = pairs.sum[k];
            pairs.count += std::size_t(s * s > pairs.dx[k] * pairs.dx[k] + pairs.dy[k] * pairs.dy[k]);
        }
    }
}

template <bool bothBodies>
void ContactGrid::GatherRun<bothBodies>::add() {
    evaluatePairBatch(pairs, law);
    std::vector<Vector3>& forces = grid.forceOf_;
    for (std::size_t g = 0; g < count; ++g) {
        const Gather& e = gathers[g];
        const std::size_t end = g + 1 < count ? gathers[g + 1].first : pairs.count;
        const std::size_t split = std::min<std::size_t>(e.wall, end);
        Vector3 force = forces[e.body];
        for (std::size_t k = e.first; k < split; ++k)
            if (pairs.adds(k)) addPairContactToB(force, pairs.contactAt(k));
        if (e.wallHere) applyWallContact(grid.stateAt(e.record), force, box, law);
        for (std::size_t k = split; k < end; ++k) {
            if (!pairs.adds(k)) continue;
            const PairContact c = pairs.contactAt(k);
            addPairContactToA(force, c);
            if (bothBodies) addPairContactToB(forces[pairs.other[k]], c);
        }
        forces[e.body] = force;
    }
    pairs.count = 0;
    count = 0;
}

template <bool laterOnly, bool candidates>
std::size_t ContactGrid::collectTouching(std::uint32_t i, double sx, double sy, double sr, Place cell,
                                         double slack, std::uint64_t* out) const {
    // A small body's partners lie in the cells next to its own; a big one's up to its reach,
    // with the margin of the lists.
    std::uint32_t reach = 1;
    if (std::fabs(sr) > grid_.smallRadius) {
        const double cells = (std::fabs(sr) + grid_.smallRadius + grid_.margin) * grid_.inverseWidth + 2;
        const std::uint32_t most = std::max(grid_.columns, grid_.rows);
        reach = cells < double(most) ? std::uint32_t(cells) : most;
    }
    std::size_t m = collectInCells<laterOnly, candidates>(i, sx, sy, sr, cell, reach, slack, out, 0);
    m = collectBig<laterOnly, candidates>(i, sx, sy, sr, slack, out, m);
    // By body index, which is the order of the all-pairs pass. Most bodies touch one or none.
    if (m > 1) sortKeys(out, out + m, out + placeOf_.size() + 1, placeOf_.size());
    return m;
}

template <bool laterOnly, bool candidates>
inline std::size_t ContactGrid::testCandidate(std::uint32_t i, double sx, double sy, double sr, std::uint32_t p,
                                              double slack, std::uint64_t* out, std::size_t m) const {
    const Entry& e = byCell_[p];
    // The overlap test of computePairContact, term by term: equal sums, equal squares; for the
    // candidates, with the sum's size widened by the slack.
    const double s = candidates ? std::fabs(sr + e.radius) + slack : sr + e.radius;
    const double ex = e.x - sx;
    const double ey = e.y - sy;
    const bool touches = s * s > ex * ex + ey * ey;
    // Written always, kept only when it counts: no branch to mispredict. `out` has room for
    // every other body, so the one extra write stays inside it.
    out[m] = (std::uint64_t(e.body) << 32) | p;
    return m + std::size_t(touches & (laterOnly ? e.body > i : e.body != i));
}

template <bool laterOnly, bool candidates>
std::size_t ContactGrid::collectInCells(std::uint32_t i, double sx, double sy, double sr, Place cell,
                                        std::uint32_t reach, double slack, std::uint64_t* out,
                                        std::size_t m) const {
    const std::uint32_t left = cell.column > reach ? cell.column - reach : 0;
    const std::uint32_t right = std::min(cell.column + reach, grid_.columns - 1);
    const std::uint32_t bottom = cell.row > reach ? cell.row - reach : 0;
    const std::uint32_t top = std::min(cell.row + reach, grid_.rows - 1);
    for (std::uint32_t row = bottom; row <= top; ++row) {
        // The cells of a row are contiguous in cell order.
        const std::uint32_t first = cellEnd_[row * grid_.columns + left];
        const std::uint32_t last = cellEnd_[row * grid_.columns + right + 1];
        for (std::uint32_t p = first; p < last; ++p) m = testCandidate<laterOnly, candidates>(i, sx, sy, sr, p, slack, out, m);
    }
    return m;
}

template <bool laterOnly, bool candidates>
std::size_t ContactGrid::collectBig(std::uint32_t i, double sx, double sy, double sr, double slack,
                                    std::uint64_t* out, std::size_t m) const {
    for (std::uint32_t p = smallInGrid_; p < inGrid_; ++p)
        m = testCandidate<laterOnly, candidates>(i, sx, sy, sr, p, slack, out, m);
    return m;
}

// The big bodies' search of the pairs found once (contact_pairs.cpp) and of the lists made
// in body order (contact_lists.cpp).
template std::size_t ContactGrid::collectTouching<false>(std::uint32_t, double, double, double, Place, double,
                                                         std::uint64_t*) const;
template std::size_t ContactGrid::collectTouching<false, true>(std::uint32_t, double, double, double, Place,
                                                               double, std::uint64_t*) const;

std::size_t ContactGrid::findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out,
                                      std::uint64_t* scratch) const {
    if (cellOf_[i] == noCell) return 0;
    const Body& b = *(*bodies_)[i];
    const std::size_t m = laterOnly ? collectTouching<true>(i, b.pos.x, b.pos.y, b.radius, placeOf_[i], 0, scratch)
                                    : collectTouching<false>(i, b.pos.x, b.pos.y, b.radius, placeOf_[i], 0, scratch);
    for (std::size_t t = 0; t < m; ++t) out[t] = std::uint32_t(scratch[t] >> 32);
    return m;
}

void ContactGrid::gatherOne(GatherRun<false>& run, std::uint32_t p, const std::uint64_t* keys, std::size_t m) {
    const Entry& self = byCell_[p];
    // Nothing touches it and it is clear of the walls (the wall law's own tests): its force
    // stays as copied. Most bodies of a world in flight.
    if (m == 0 && clearOfWalls(self, run.box)) return;
    const std::uint32_t k = self.body;
    const ContactState own = stateAt(p);
    std::size_t later = 0;
    while (later < m && std::uint32_t(keys[later] >> 32) < k) ++later;
    run.start(k, p, later == 0);
    // Earlier bodies took the role of a in the all-pairs pass, with this body as b.
    run.put<false>(own, keys, 0, later);
    if (later > 0) run.reachWall();
    run.put<true>(own, keys, later, m);
}

void ContactGrid::gatherShare(const Box& box, int share, int shares, std::uint64_t* scratch) {
    // A big body searches the cells in every substep: with one in the grid, every share does.
    if (!listsReady_ && smallInGrid_ == inGrid_ && gatherFoundPairs(box, pairRangeOf(share, shares), scratch))
        return;
    searchShare(box, share, shares, scratch);
}

void ContactGrid::searchShare(const Box& box, int share, int shares, std::uint64_t* scratch) {
    thread_local PairBatch batch;
    GatherRun<false> pending(*this, box, batch);
    // Each record's gather reads only the cells and writes only its own body's sum, so the
    // records split into equal shares in cell order: a pile in a few rows still spreads over
    // every part, where bands of rows would give it to one or two.
    const PartRange records = partOf(smallInGrid_, share, shares);
    const std::uint32_t first = std::uint32_t(records.first), last = std::uint32_t(records.last);
    // The touching bodies of a record searched in the cells: all a build needs, and with the
    // positions of now as much as a reused substep needs of a record with no list.
    const auto search = [&](std::uint32_t p, Place place, bool candidates) {
        const Entry& self = byCell_[p];
        return candidates ? collectTouching<false, true>(self.body, self.x, self.y, self.radius, place, grid_.margin,
                                                         scratch)
                          : collectTouching<false>(self.body, self.x, self.y, self.radius, place, 0, scratch);
    };
    // A build keeps each record's candidates while its share's run has room.
    const bool keep = listsReady_ && !reusing_;
    std::size_t run = std::size_t(first) * listKeysPerBody;
    const std::size_t runEnd = std::size_t(last) * listKeysPerBody;
    const auto gather = [&](std::uint32_t p, Place place) {
        if (reusing_ && listCount_[p] != noList) {
            gatherOne(pending, p, listKeys_.data() + listStart_[p], listCount_[p]);
            return;
        }
        const std::size_t m = search(p, place, keep);
        gatherOne(pending, p, scratch, m);
        if (!keep) return;
        if (runEnd - run < m) {
            listCount_[p] = noList;
            return;
        }
        std::copy(scratch, scratch + m, listKeys_.data() + run);
        listStart_[p] = std::uint32_t(run);
        listCount_[p] = std::uint32_t(m);
        run += m;
    };
    // A small record's place follows from its cell, the rows in cell order: nothing read by
    // body index that another core has just written.
    RowWalk walk(grid_.columns, first < last ? byCell_[first].cell : 0);
    for (std::uint32_t p = first; p < last; ++p) {
        // What a body a few records on reads by its index, often last written by another core.
        if (p + prefetchAhead < last) __builtin_prefetch(&forceOf_[byCell_[p + prefetchAhead].body]);
        gather(p, walk.placeOf(byCell_[p].cell));
    }
    // The big bodies shared out among the parts, each searching the cells every substep.
    for (std::uint32_t p = smallInGrid_ + std::uint32_t(share); p < inGrid_; p += std::uint32_t(shares))
        gatherOne(pending, p, scratch, search(p, placeOf_[byCell_[p].body], false));
    pending.add();
}

void ContactGrid::gatherInOrder(const Box& box, std::uint64_t* scratch) {
    thread_local PairBatch batch;
    GatherRun<true> pending(*this, box, batch);
    const std::uint32_t n = std::uint32_t(placeOf_.size());
    // Each body and its later candidates, one after the other in one stream. The records it
    // names lie within a few rows of cells of each other; asking early for them gave nothing.
    const std::uint32_t* next = orderedLists_.data();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t p = next[0], count = next[1];
        const std::uint32_t* later = next + 2;
        next = later + (count == noList ? 0 : count);
        // A body out of the grid meets only its walls, in applySum.
        if (p == noCell) continue;
        const ContactState own = stateAt(p);
        pending.start(i, p, true);
        if (count != noList) {
            pending.put<true>(own, later, 0, count);
            continue;
        }
        // A big body searches the cells.
        const std::size_t m = collectTouching<true>(i, own.pos.x, own.pos.y, own.radius, placeOf_[i], 0, scratch);
        pending.put<true>(own, scratch, 0, m);
    }
    pending.add();
}

void ContactGrid::gather(const Box& box, std::uint64_t* scratch) {
    // A build that makes lists makes them in body order; lists that do not fit are not made.
    if (!reusing_ && listsReady_ && !makeOrderedLists(scratch)) dropLists();
    if (listsReady_) {
        gatherInOrder(box, scratch);
        return;
    }
    // Pairs that did not fit a build ago (the start square) will not fit the next few either.
    if (pairSkips_ > 0) {
        --pairSkips_;
    } else {
        if (gatherFoundPairs(box, {0, inGrid_, 0, contacts_.size()}, scratch)) return;
        pairSkips_ = pairSkipsAfterOverflow;
    }
    searchShare(box, 0, 1, scratch);
}

}  // namespace pelvanto
