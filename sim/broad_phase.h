#pragma once
// The grid broad phase of the contact pass. Bodies are sorted into square cells at least as
// wide as the widest possible contact, so only bodies in neighbouring cells can touch. A few
// bodies much wider than the rest (the balls among chain nodes) stay out of the cells, which
// are then sized for the others: such a big body searches the cells as far as it reaches, and
// every other body checks it by itself. Each body then gathers its own contacts from the nine
// cells around it, in exactly the order in which the all-pairs pass adds them to it; since a
// pair that does not touch adds nothing, every accumulator ends with the same bits, on any
// number of threads.
//
// The grid is built and used in parts, which threads may run at once: each part copies its
// bodies into compact records, grouped by band of rows (copyPart); the caller places the
// groups (placeParts); each band sorts its records into their cells (sortPart); the records
// gather their sums in cell order, in equal shares (gatherShare), or all on the calling
// thread (gather), into an array by body index, from which each body then takes its own
// (applySum), as the caller moves it.
//
// A build also keeps each small body's candidates: the bodies within a margin of touching it.
// While no body has moved more than its share of the margin since, the next substeps keep the
// cells and the lists, copy each body's state into its old record in place (copyPart) and
// gather over the lists alone; the first body to move too far makes the substep a build again.
// A candidate that does not touch adds nothing, so the sums keep their bits either way. A
// build that keeps no lists (bodies in flight) gathers over the pairs it finds once from the
// lower of two neighbouring cells (contact_pairs.cpp): all of them on one thread, or each
// share those that meet its records, a pair between two shares found by both.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/pair_law.h"
#include "sim/part_range.h"
#include "sim/world.h"

namespace pelvanto {

// Below this many bodies the all-pairs pass beats building the grid (measured in bench/).
constexpr std::size_t gridMinBodies = 64;

// The keys a gather's scratch holds for `bodies` bodies: a list of partners and the radix
// sort's second buffer.
constexpr std::size_t gatherScratchSize(std::size_t bodies) { return 2 * (bodies + 1); }

class ContactGrid {
public:
    // The bodies of one part: two index ranges [first, last), its chains' nodes and its balls;
    // ballsFirst is the index of the first ball of the world.
    struct PartRanges {
        std::size_t first[2] = {0, 0}, last[2] = {0, 0};
        std::size_t ballsFirst = 0;
    };

    // Buffers for `bodies` bodies built in `parts` parts (and as many bands), reused by every
    // later build.
    void reserveFor(std::size_t bodies, int parts);

    // Before the parts of a build of `bodies`: keeps the lists of the last build if they may
    // still hold, else takes the cells and bands chosen from it. The bodies must not move until
    // their sums are applied.
    void beginBuild(const std::vector<Body*>& bodies);
    // Copies part `part`, its accumulators complete but for the contacts, into the grid.
    void copyPart(const std::vector<Body*>& bodies, int part, PartRanges ranges);
    // After every copyPart: true unless a body has moved too far from its lists, which it then
    // drops; every part must then be copied again, for a build.
    bool keepLists();
    // How many substeps reused the lists, and how many built the grid.
    std::uint64_t substepsReused() const { return reused_; }
    std::uint64_t substepsBuilt() const { return built_; }
    // After every copyPart: checks that the cells still fit the widest radius (else chooses new
    // ones), and where each band starts. False when no grid can separate the bodies (a radius
    // that is not finite): then only the all-pairs pass is exact.
    bool placeParts(const Box& box);
    // Sorts the records of band `band` into their cells.
    void sortPart(int band);
    // Everything the contact pass adds to each body of share `share` of `shares` of the
    // records, in the order the all-pairs pass adds it: the pairs with earlier bodies, its
    // walls, the pairs with later bodies. Reads the grid's records only. `scratch` holds
    // gatherScratchSize keys. In flight, with no big bodies, over the pairs that meet the
    // share, found once each; else each record searches its cells, or gathers over its list.
    void gatherShare(const Box& box, int share, int shares, std::uint64_t* scratch);
    // The whole gather on the calling thread: over the lists, made by a build in body order, the
    // all-pairs pass itself, each pair's law evaluated once and added to both bodies, body by
    // body in index order; over the pairs a build without lists finds once; else one share of
    // every record.
    void gather(const Box& box, std::uint64_t* scratch);
    // After the gather: writes body i's finished sum into it, a body outside the grid meeting
    // only its walls.
    void applySum(std::size_t i, Body& body, const Box& box, const ContactLaw& law) const;

    // The whole build on the calling thread, in one part, with fresh cells and no lists: for
    // findTouching.
    bool build(const Box& box, const std::vector<Body*>& bodies);

    // Writes the indices of the bodies that touch body i, ascending, and returns their number:
    // all of them, or only those after i. `out` must hold one index per body, `scratch`
    // gatherScratchSize keys.
    std::size_t findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out, std::uint64_t* scratch) const;

private:
    static constexpr std::uint32_t noCell = 0xFFFFFFFFu;
    // The grid never has more cells than this per body (plus a few), so its counts never
    // outgrow their buffer; within that, the cells are as narrow as the widest contact allows.
    static constexpr std::size_t cellsPerBody = 8;
    static constexpr std::size_t extraCells = 1024;
    // At most this many bodies stay out of the cells, and only when the widest of them is more
    // than bigRatio times as wide as every other body.
    static constexpr std::size_t bigMax = 16;
    static constexpr double bigRatio = 2;
    // Room for this many candidates a record, on average over each share of a gather; a build
    // with more (the start square) keeps no lists.
    static constexpr std::size_t listKeysPerBody = 16;
    // How many records ahead a gather asks for the lines it reads by body index.
    static constexpr std::uint32_t prefetchAhead = 8;
    // After pairs that did not fit, this many builds on one thread search the cells instead.
    static constexpr std::uint32_t pairSkipsAfterOverflow = 64;

    // What the overlap test reads of a body, two to a cache line.
    struct Entry {
        double x, y, radius;
        std::uint32_t body;  // index in the bodies list
        std::uint32_t cell;
    };
    // The rest of what the contacts read of a body, for the pairs that touch.
    struct Motion {
        double z, velX, velY;
    };
    struct Place {
        std::uint32_t column, row;
    };
    // The places of cells met in ascending order, from the row of a first one on: each row
    // follows the last, with no division.
    struct RowWalk {
        std::uint32_t columns, row, rowStart;
        RowWalk(std::uint32_t columns, std::uint32_t firstCell)
            : columns(columns), row(firstCell / columns), rowStart(row * columns) {}
        Place placeOf(std::uint32_t cell) {
            while (cell >= rowStart + columns) {
                ++row;
                rowStart += columns;
            }
            return {cell - rowStart, row};
        }
    };
    // What the cells are chosen from: the bodies that can touch anything.
    struct Bounds {
        double maxRadius = 0;
        double loX, hiX, loY, hiY;
        std::size_t inGrid = 0;
        // The widest radii (absolute values), widest first.
        double widest[bigMax + 1];
        std::size_t widestCount = 0;
        Bounds();
        void addRadius(double r);
        void merge(const Bounds& other);
    };
    // Where the cells lie and how wide they are; width is infinite for a single cell that
    // has no width (inverseWidth 0), which holds every pair.
    // Rows run across the longer side of the bodies' span (rowsAlongX: a row is a slice of x),
    // so that a pile along the floor still splits into as many bands as there are parts.
    struct Geometry {
        std::uint32_t columns = 1, rows = 1;
        double originX = 0, originY = 0, inverseWidth = 0, width = 0;
        bool rowsAlongX = false;
        // A body wider than this is big: it stays out of the cells.
        double smallRadius = 0;
        // A candidate lies less than this beyond touching; the lists hold while no body has
        // moved more than `hold` from where they were made. 0: no lists.
        double margin = 0, hold = 0;
    };

    // With `lists`, cells wide enough for the margin of the lists.
    bool chooseCells(const Box& box, Bounds bounds, bool lists, Geometry& out) const;
    void locate(const Body& body, Place& place, std::uint32_t& cell) const;
    // The band of rows a row belongs to.
    std::uint32_t bandOf(std::uint32_t row) const;
    void fillBandOfRow();
    // Locates body i in the cells, writes its record at unsorted_[k] and returns its staging
    // group: its band, or `parts` for a big body.
    std::uint32_t takeRecord(const Body& body, std::size_t i, std::uint32_t k);
    // Locates and stages a part's bodies; stageCounted stages the records already taken and
    // counted.
    void stagePart(int part);
    void stageCounted(int part);
    // Where a part's run of records starts, in unsorted_ as in staged_: after the parts before
    // it, which hold the nodes of the chains and the balls before its own.
    static std::uint32_t partStart(const PartRanges& r) {
        return std::uint32_t(r.first[0] + (r.first[1] - r.ballsFirst));
    }
    template <typename F>
    void eachOfPart(int part, F f) const;
    // pair(a, p, q, counts) for each small record p of [from, to) in cell order, a = byCell_[p],
    // against half its neighbourhood: the later records of its own cell and those of the cell to its right,
    // then the three cells of the row above, so that every pair of neighbouring cells meets
    // once. A pair whose q lies past a run's end (up to two a run, inside byCell_) has `counts`
    // false. Before each p, room(most) says whether `most` more pairs fit; false, with the walk
    // stopped, if not.
    template <typename Room, typename Pair>
    bool eachNeighbourPair(std::uint32_t from, std::uint32_t to, Room room, Pair pair) const;
    // The first record that meets one of [first, ...) as its p: the walk of a share starts
    // there, a row of cells below its first record.
    std::uint32_t firstPairingRecord(std::uint32_t first) const;
    // f(s) for each place s in staged_ of the band's records, part by part.
    template <typename F>
    void eachStaged(int band, F f) const;
    ContactState stateAt(std::uint32_t p) const {
        const Entry& e = byCell_[p];
        const Motion& motion = byCellMotion_[p];
        return {{e.x, e.y, motion.z}, motion.velX, motion.velY, e.radius};
    }
    // Whether the record's body is clear of every wall, by the wall law's own tests, all four
    // made: no branch to mispredict.
    static bool clearOfWalls(const Entry& e, const Box& box) {
        return !((e.x < e.radius) | (e.x > box.boxW - e.radius) | (e.y < e.radius) | (e.y > box.boxH - e.radius));
    }
    // The bodies that touch body i at (x, y) of radius r, in its cell `cell`: keys
    // (body << 32 | its place in byCell_), ascending; all of them, or only those after i.
    // With `candidates`, those less than `slack` beyond touching instead.
    template <bool laterOnly, bool candidates = false>
    std::size_t collectTouching(std::uint32_t i, double x, double y, double r, Place cell, double slack,
                                std::uint64_t* out) const;
    // Those of the cells from `cell` out to `reach` cells away, and of the big bodies, appended
    // at out[m]; returns the new count.
    template <bool laterOnly, bool candidates = false>
    std::size_t collectInCells(std::uint32_t i, double x, double y, double r, Place cell, std::uint32_t reach,
                               double slack, std::uint64_t* out, std::size_t m) const;
    // Record p's key at out[m]; m + 1 if it touches body i (and is later, if asked), else m.
    template <bool laterOnly, bool candidates = false>
    std::size_t testCandidate(std::uint32_t i, double x, double y, double r, std::uint32_t p, double slack,
                              std::uint64_t* out, std::size_t m) const;
    template <bool laterOnly, bool candidates = false>
    std::size_t collectBig(std::uint32_t i, double x, double y, double r, double slack, std::uint64_t* out,
                           std::size_t m) const;
    // A reused substep's copy of a part: each body's state into its record of the last build;
    // false if a body has moved too far from it, or into or out of the grid.
    bool copyInPlace(const std::vector<Body*>& bodies, int part);
    // The margin and hold of the lists for cells of small bodies up to `small` and radii up to
    // `maxRadius`; none without `lists`.
    static void chooseListMargin(double small, double maxRadius, bool lists, Geometry& g);
    void takeNextCells();
    // The next listSkips_ builds make no lists, four times as many as the last time.
    void skipLists();
    // After lists that did not fit: none now, nor for the next builds.
    void dropLists();
    // A gather over the pairs found once: the records whose sums it forms, [first, last), and
    // its room for pairs, from pairsFirst in contacts_ and in listKeys_ (found pairs), then
    // twice as much in pairKeys() (their keys): the whole on one thread, or a share's room in
    // proportion to its records, apart from every other share's.
    struct PairRange {
        std::uint32_t first, last;
        std::size_t pairsFirst, capacity;
    };
    PairRange pairRangeOf(int share, int shares) const;
    // Every touching pair of the range whose law adds something, each once, its law in its
    // room of contacts_; then runs of keys (partner << 32 | pair) by record of the range in its
    // room of pairKeys(), run p ending at pairEnd_[p], in no order. A pair a share shares with
    // the one below is found by both. False when the pairs do not fit.
    bool collectPairs(const ContactLaw& law, const PairRange& range, std::uint64_t* scratch);
    std::uint64_t* pairKeys() { return listKeys_.data() + contacts_.size(); }
    // Gathers that share one batch of pairs (contact_gather.cpp).
    template <bool bothBodies>
    struct GatherRun;
    // Puts into the run the gather of the body at byCell_[p]: what its touching bodies `keys`
    // (ascending) and its walls add to its force, in the all-pairs order.
    void gatherOne(GatherRun<false>& run, std::uint32_t p, const std::uint64_t* keys, std::size_t m);
    // A build's lists on one thread: each candidate pair found once, from the lower of its
    // cells, then put in orderedLists_. False when they do not fit.
    bool makeOrderedLists(std::uint64_t* scratch);
    void gatherInOrder(const Box& box, std::uint64_t* scratch);
    // For a build that makes no lists (bodies in flight): each touching pair of the range
    // found once, from the lower of its cells, its law evaluated once, then each record's sum
    // from them, the records that touch nothing and no wall skipped. False, with nothing done,
    // when its pairs do not fit (the start square).
    bool gatherFoundPairs(const Box& box, const PairRange& range, std::uint64_t* scratch);
    // The gather of a share by searching each record's cells, or over its lists.
    void searchShare(const Box& box, int share, int shares, std::uint64_t* scratch);

    const std::vector<Body*>* bodies_ = nullptr;  // of the build under way; non-owning
    // The cell of each body, row-major, or noCell for a body that touches nothing.
    std::vector<std::uint32_t> cellOf_;
    // Each part's records in body order, as taken while its bodies are at hand, its run filled
    // to partFilled_, with the staging group of each.
    std::vector<Entry> unsorted_;
    std::vector<Motion> unsortedMotion_;
    std::vector<std::uint32_t> groupOf_, partFilled_;
    std::vector<Place> placeOf_;
    std::vector<PartRanges> partRanges_;
    std::vector<Bounds> partBounds_;
    // Each part's records grouped by band in its run of staged_: group (part, band) ends at
    // groupEnd_[part * bandStride_ + band] and holds bandCount_ of that index. Each part's row
    // lies on cache lines of its own.
    std::vector<Entry> staged_;
    std::vector<Motion> stagedMotion_;  // beside each staged record, its body's motion
    std::vector<std::uint32_t> bandCount_, groupEnd_;
    std::size_t bandStride_ = 16;
    // The records in cell order, row by row: cell c holds byCell_[cellEnd_[c], cellEnd_[c + 1]);
    // band b holds [bandStart_[b], bandStart_[b + 1]); the big bodies follow, from smallInGrid_
    // to inGrid_. Each part stages its big bodies as a group after its bands'.
    std::vector<Entry> byCell_;
    std::vector<Motion> byCellMotion_;  // beside each record, its body's motion
    std::vector<std::uint32_t> cellEnd_, bandStart_;
    // Each body's force, copied with the body; it then takes the finished sum, which only the
    // body's own gather writes.
    std::vector<Vector3> forceOf_;
    // Band b holds rows [bandFirstRow_[b], bandFirstRow_[b + 1]); chosen from where the bodies
    // lay at the last build, so that each band holds about as many bodies.
    std::vector<std::uint32_t> bandFirstRow_;
    // The band of each row, from bandFirstRow_.
    std::vector<std::uint32_t> bandOfRow_;
    Geometry grid_;
    bool geometryReady_ = false;
    // Chosen from the bodies of the last build: the next one sorts them into these cells while
    // copying them, unless a radius has grown too wide for them.
    Geometry next_;
    bool nextReady_ = false;
    std::uint32_t inGrid_ = 0, smallInGrid_ = 0;
    // The candidates of small record p, ascending keys as collectTouching writes them, at
    // listKeys_[listStart_[p]], listCount_[p] of them, or noList where its share's run, of
    // listKeysPerBody keys for each of its records, had no room left: that record searches the
    // cells of the build again, which hold it as well.
    static constexpr std::uint32_t noList = 0xFFFFFFFFu;
    std::vector<std::uint64_t> listKeys_;
    std::vector<std::uint32_t> listStart_, listCount_;
    // The same lists in body order, for the reused substeps of a gather on one thread: for each
    // body, its record (noCell out of the grid), how many later candidates follow (noList: it
    // searches the cells), then their records.
    std::vector<std::uint32_t> orderedLists_;
    // While they are made: where each body's later candidates start in the second half of listKeys_.
    std::vector<std::uint32_t> laterStart_;
    // Of each body, where it was when the lists were made, and its record then.
    struct Anchor {
        double x, y, radius;
        std::uint32_t record;
    };
    std::vector<Anchor> anchorOf_;
    std::vector<std::uint32_t> pairEnd_;
    std::vector<std::uint32_t> changedRecords_;  // the gather's over the pairs found once
    std::vector<PairContact> contacts_;  // as many as a third of listKeys_ holds
    std::uint32_t pairSkips_ = 0;
    // Of each part of a reused copy, whether a body had moved too far.
    std::vector<std::uint8_t> partMoved_;
    bool listsReady_ = false;  // the last build made lists
    bool reusing_ = false;     // this substep gathers over them
    std::uint64_t reused_ = 0, built_ = 0;
    // Lists that no substep could reuse (bodies in flight), or that did not fit, cost a build
    // more than they save: the cells of the next `listSkips_` builds leave the margin out and
    // make none, four times as many each time up to a limit.
    std::uint32_t reusesOfLists_ = 0, listSkips_ = 0, listBackoff_ = 0;
};

inline void ContactGrid::applySum(std::size_t i, Body& body, const Box& box, const ContactLaw& law) const {
    if (cellOf_[i] == noCell)
        applyWallContact(body, body.force, box, law);
    else
        body.force = forceOf_[i];
}

// f(i) for every body i of the part, its chains' nodes and then its balls.
template <typename F>
inline void ContactGrid::eachOfPart(int part, F f) const {
    const PartRanges& r = partRanges_[std::size_t(part)];
    for (std::size_t i = r.first[0]; i < r.last[0]; ++i) f(i);
    for (std::size_t i = r.first[1]; i < r.last[1]; ++i) f(i);
}

template <typename Room, typename Pair>
inline bool ContactGrid::eachNeighbourPair(std::uint32_t from, std::uint32_t to, Room room, Pair pair) const {
    // Both halves are runs of records, found by their cells' ends alone, which no record waits
    // on another for. Most runs hold none or one record, so the first two of a run are tested
    // whatever its length, kept only when they lie in it: no branch to mispredict.
    const std::uint32_t columns = grid_.columns, rows = grid_.rows;
    const std::uint32_t* cellStart = cellEnd_.data();
    const auto twoOf = [&](const Entry& a, std::uint32_t p, std::uint32_t first, std::uint32_t last) {
        pair(a, p, first, first < last);
        pair(a, p, first + 1, first + 1 < last);
        for (std::uint32_t q = first + 2; q < last; ++q) pair(a, p, q, true);
    };
    RowWalk walk(columns, from < to ? byCell_[from].cell : 0);
    for (std::uint32_t p = from; p < to; ++p) {
        const Entry& a = byCell_[p];
        const std::uint32_t c = a.cell;
        const auto [column, row] = walk.placeOf(c);
        const std::uint32_t notLeft = column > 0, notRight = column + 1 < columns;
        const std::uint32_t sameEnd = cellStart[c + notRight + 1];
        const bool aboveRow = row + 1 < rows;
        const std::uint32_t above = aboveRow ? c + columns : c;
        const std::uint32_t aboveFirst = aboveRow ? cellStart[above - notLeft] : 0;
        const std::uint32_t aboveLast = aboveRow ? cellStart[above + notRight + 1] : 0;
        // Every candidate, and the four tested beyond short runs.
        if (!room(std::size_t(sameEnd - p) + (aboveLast - aboveFirst) + 4)) return false;
        twoOf(a, p, p + 1, sameEnd);
        twoOf(a, p, aboveFirst, aboveLast);
    }
    return true;
}

}  // namespace pelvanto
