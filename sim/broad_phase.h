#pragma once
// The grid broad phase of the contact pass. Bodies are sorted into square cells at least as
// wide as the widest possible contact, so only bodies in neighbouring cells can touch. Each
// body then gathers its own contacts from the nine cells around it, in exactly the order in
// which the all-pairs pass adds them to it; since a pair that does not touch adds nothing,
// every accumulator ends with the same bits, on any number of threads.
//
// The grid is built in parts: each thread copies its part of the bodies into compact records
// (copyPart), the caller places the parts (placeParts), and each thread sorts the bodies of
// its own band of rows into their cells (sortPart). With one part it is the serial build.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/world.h"

namespace pelvanto {

// Below this many bodies the all-pairs pass beats building the grid (measured in bench/).
constexpr std::size_t gridMinBodies = 64;

class ContactGrid {
public:
    // Buffers for `bodies` bodies built in `parts` parts, reused by every later build.
    void reserveFor(std::size_t bodies, int parts);
    int parts() const { return int(partBounds_.size()); }

    // Before the parts of a build of `bodies`: takes the cells and bands chosen from the last
    // build. The bodies' positions must not change until the build's contacts are gathered.
    void beginBuild(const std::vector<Body*>& bodies);
    // Part `part` of the bodies, [first, last): finds their cells in the geometry of the last
    // build. Parts may run at once on different threads.
    void copyPart(const Box& box, const std::vector<Body*>& bodies, int part, std::size_t first, std::size_t last);
    // After every copyPart: checks that the cells still fit the widest radius (else chooses new
    // ones), and where each band of rows starts. False when no grid can separate the bodies (a
    // radius that is not finite): then only the all-pairs pass is exact.
    bool placeParts(const Box& box);
    // Sorts the bodies of band `part` into their cells, copying what the contacts read of them
    // into compact records. Bands may run at once.
    void sortPart(int part);

    // The whole build on the calling thread, in one part.
    bool build(const Box& box, const std::vector<Body*>& bodies);

    // Writes the indices of the bodies that touch body i, ascending, and returns their number:
    // all of them, or only those after i. `out` must hold one index per body.
    std::size_t findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out) const;
    // The bodies that can touch anything, in cell order: body bodyAt(p) at position p, and
    // body i at positionOf(i). A body outside the grid meets only walls.
    std::uint32_t inGrid() const { return inGrid_; }
    std::uint32_t bodyAt(std::uint32_t p) const { return byCell_[p].body; }
    bool isInGrid(std::uint32_t i) const { return placeOf_[i].column != noCell; }
    std::uint32_t positionOf(std::uint32_t i) const { return placeOf_[i].position; }
    // Everything the contact pass adds to the body at position p, in the order the all-pairs
    // pass adds it: the pairs with earlier bodies, its walls, the pairs with later bodies.
    // Reads the other bodies from the grid's copies only, so `self` may move on as soon as its
    // own sum is done, and the bodies may be gathered in any order, on any threads; in cell
    // order their neighbours lie close in memory. `scratch` holds one key per body.
    void gatherContacts(const Box& box, Body& self, std::uint32_t p, std::uint64_t* scratch) const;

private:
    static constexpr std::uint32_t noCell = 0xFFFFFFFFu;
    // The grid never has more cells than this per body (plus a few), so its counts never
    // outgrow their buffer; within that, the cells are as narrow as the widest contact allows.
    static constexpr std::size_t cellsPerBody = 16;
    static constexpr std::size_t extraCells = 1024;

    // What the contacts read of a body, one cache line each.
    struct Entry {
        ContactState state;
        std::uint32_t body;          // index in the bodies list
        std::uint32_t column, row;   // of its cell; column is noCell for a body that touches nothing
    };
    // The cell of each body; column is noCell for a body that touches nothing.
    struct Place {
        std::uint32_t column, row;
        std::uint32_t position;  // in byCell_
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

    bool chooseCells(const Box& box, Bounds bounds, Geometry& out) const;
    void locate(const Body& body, Place& place, std::uint32_t& cell) const;
    Entry entryOf(std::uint32_t i) const;
    // The band of rows a row belongs to.
    std::uint32_t bandOf(std::uint32_t row) const;
    void countBand(int part, std::uint32_t row);
    void stagePart(int part, std::size_t first, std::size_t last);
    template <bool laterOnly>
    std::size_t collectTouching(const Entry& self, std::uint64_t* out) const;

    std::vector<Place> placeOf_;
    const std::vector<Body*>* bodies_ = nullptr;  // of the build under way; non-owning
    // The cell of each body, row-major; noCell for none. Compact, for the band sorts to scan.
    std::vector<std::uint32_t> cellOf_;
    // The same entries in cell order, row by row, each cell in index order: cell c holds
    // byCell_[cellEnd_[c], cellEnd_[c + 1]).
    std::vector<Entry> byCell_;
    std::vector<std::uint32_t> cellEnd_;
    std::vector<Bounds> partBounds_;
    // bandCount_[part * bandStride_ + band]: the bodies of a part that lie in a band's rows; the
    // band starts at bandStart_[band] in cell order.
    std::vector<std::uint32_t> bandCount_, bandStart_;
    // Each part's bodies grouped by band: group (part, band) ends at bandStaged_[part * parts +
    // band] in staged_ (the same index with bandStride_) and holds bandCount_ of that index.
    std::vector<std::uint32_t> bandStaged_, staged_;
    std::size_t bandStride_ = 16;
    // Band b holds rows [bandFirstRow_[b], bandFirstRow_[b + 1]); chosen from where the bodies
    // lay at the last build, so that each band holds about as many bodies.
    std::vector<std::uint32_t> bandFirstRow_;
    Geometry grid_;
    bool geometryReady_ = false;
    // Chosen from the bodies of the last build: the next one sorts them into these cells while
    // copying them, unless a radius has grown too wide for them.
    Geometry next_;
    bool nextReady_ = false;
    std::uint32_t inGrid_ = 0;
};

// The contact pass over a grid that `grid.build` has just filled: the all-pairs order, with
// the pairs that cannot touch left out.
void applyContactsGrid(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid);

// The contact pass with a caller's reusable grid: all pairs for small worlds, else the grid.
void applyContacts(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid);

}  // namespace pelvanto
