#pragma once
// The grid broad phase of the contact pass. Bodies are sorted into square cells at least as
// wide as the widest possible contact, so only bodies in neighbouring cells can touch. The
// pairs it finds are applied in exactly the order of the all-pairs pass; since a pair that
// does not touch adds nothing, every accumulator ends with the same bits.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/world.h"

namespace pelvanto {

// Below this many bodies the all-pairs pass beats building the grid (measured in bench/).
constexpr std::size_t gridMinBodies = 64;

class StepPool;

// Sorts a short list of body indices ascending, by insertion when it is short.
void sortIndices(std::uint32_t* first, std::uint32_t* last);

class ContactGrid {
public:
    // Sorts the bodies into cells, reusing the buffers of earlier calls; with a pool, each
    // thread first copies out its own part of the bodies. Returns false when no grid can
    // separate them (a radius that is not finite), and only the all-pairs pass is exact.
    bool build(const Box& box, const std::vector<Body*>& bodies, StepPool* pool = nullptr);

    // Writes the indices of the bodies that touch body i, ascending, and returns their number:
    // all of them, or only those after i. `out` must hold one index per body.
    std::size_t findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out) const;

    // Lists the touching pairs found by `build`, each once, as rows: body i's later partners,
    // ascending. False when there were too many to hold; the per-body search still works then.
    bool pairsListed() const { return pairsListed_; }
    std::size_t pairCount() const { return pairsListed_ ? rowStart_[byIndex_.size()] : 0; }
    // Also lists each body's earlier partners, ascending, for gathering body by body.
    void listEarlierPartners();

    // The partners of body i after it (later) or before it (earlier), once listed.
    const std::uint32_t* laterPartners(std::uint32_t i, std::size_t& count) const {
        count = rowStart_[i + 1] - rowStart_[i];
        return rowPartners_.data() + rowStart_[i];
    }
    const std::uint32_t* earlierPartners(std::uint32_t i, std::size_t& count) const {
        count = columnStart_[i + 1] - columnStart_[i];
        return columnPartners_.data() + columnStart_[i];
    }
    bool earlierListed() const { return earlierListed_; }
    // Whether body i meets a wall, by the tests of applyWallContact: a body that meets no
    // wall and no other body gets nothing from the contact pass and need not be read.
    bool meetsWall(std::uint32_t i) const { return meetsWall_[i] != 0; }

    std::size_t bodyCount() const { return byIndex_.size(); }
    // The candidate buffer of the serial pass, one index per body.
    std::uint32_t* serialScratch() { return scratch_.data(); }

private:
    static constexpr std::uint32_t noCell = 0xFFFFFFFFu;
    // The grid never has more cells than this per body (plus a few), so its row and column
    // counts never outgrow their buffers; within that, the cells are as narrow as the widest
    // contact allows.
    static constexpr std::size_t cellsPerBody = 16;
    static constexpr std::size_t extraCells = 1024;
    // Room for this many touching pairs per body (plus a few): a spread-out world has far
    // fewer; a pile-up beyond it is searched body by body instead.
    static constexpr std::size_t pairsPerBody = 8;
    static constexpr std::size_t extraPairs = 1024;

    // What the overlap test reads of a body, copied out of the scattered bodies.
    struct Entry {
        double x, y, radius;
        std::uint32_t body;    // index in the bodies list
        std::uint32_t column;  // of its cell, in the cell-ordered copy only
    };
    struct Cell {
        std::uint32_t x, y;  // x is noCell for a body that touches nothing
    };
    // What the cells are chosen from: the bodies that can touch anything.
    struct Bounds {
        double maxRadius = 0;
        double loX, hiX, loY, hiY;
        std::size_t inGrid = 0;
        Bounds();
        void merge(const Bounds& other);
    };

    // Where the cells lie and how wide they are; width is infinite for a single cell that
    // has no width (inverseWidth 0), which holds every pair.
    struct Geometry {
        std::uint32_t columns = 1, rows = 1;
        double originX = 0, originY = 0, inverseWidth = 0, width = 0;
    };

    void reserveFor(std::size_t bodies);
    template <bool count>
    Bounds copyBodies(const Box& box, const std::vector<Body*>& bodies, std::size_t first, std::size_t last);
    bool chooseCells(const Box& box, Bounds bounds, Geometry& out) const;
    void clearCounts();
    void countCell(std::size_t i);
    Cell locate(const Entry& e) const;
    void sortIntoCells();
    // The touching pairs of rows [firstRow, lastRow) into out[0, capacity); false if they
    // do not fit.
    bool findPairsInRows(std::uint32_t firstRow, std::uint32_t lastRow, std::uint64_t* out,
                         std::size_t capacity, std::size_t& found) const;
    bool findPairs(StepPool* pool);
    void sortPairsIntoRows();
    template <bool laterOnly>
    std::size_t collectTouching(std::uint32_t i, std::uint32_t* out) const;

    std::vector<Entry> byIndex_;
    std::vector<Cell> cellOf_;
    std::vector<unsigned char> meetsWall_;
    // The same entries in cell order: row by row, each row by column, each cell in index
    // order; row y holds [rowFirst_[y], rowFirst_[y + 1]). Sorted by column first, into
    // byColumn_, then by row; both counting sorts are stable.
    std::vector<Entry> byCell_, byColumn_;
    std::vector<std::uint32_t> rowOfColumnSorted_, rowFirst_, columnFirst_;
    std::vector<std::uint32_t> scratch_;
    std::vector<Bounds> partBounds_;  // of each thread's part of the bodies
    // Touching pairs in cell order as (lower index, higher index), then the same as rows:
    // body i's later partners are rowPartners_[rowStart_[i], rowStart_[i + 1]); the columns
    // hold the earlier partners the same way.
    std::vector<std::uint64_t> pairs_;
    // The part of pairs_ that each thread's rows filled.
    struct PairRun {
        std::size_t first = 0, count = 0;
        bool fits = true;
    };
    std::vector<PairRun> pairRuns_;
    std::vector<std::uint32_t> rowStart_, rowPartners_, columnStart_, columnPartners_;
    bool pairsListed_ = false, earlierListed_ = false;
    static constexpr std::size_t retryListsEvery = 8;
    bool crowdedForThreads_ = false;
    std::size_t buildsUnlisted_ = 0;
    Geometry grid_;
    // Chosen from the bodies of the last serial build: the next one sorts them into these
    // cells while copying them, unless a radius has grown too wide for them.
    Geometry next_;
    bool nextReady_ = false;
    std::uint32_t inGrid_ = 0;
};

// The contact pass over a grid that `grid.build` has just filled: the all-pairs order, with
// the pairs that cannot touch left out.
void applyContactsGrid(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid);

// Everything the contact pass adds to body k, in the order the serial pass adds it: the pairs
// with earlier bodies, its walls, the pairs with later bodies. Writes body k's force alone, so
// the bodies can be gathered on any threads. `scratch` holds one index per body.
void gatherContacts(const Box& box, const std::vector<Body*>& bodies, const ContactGrid& grid,
                    std::uint32_t k, std::uint32_t* scratch);

// The contact pass with a caller's reusable grid: all pairs for small worlds, else the grid.
void applyContacts(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid);

}  // namespace pelvanto
