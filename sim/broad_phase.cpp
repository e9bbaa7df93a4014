// The uniform grid of the contact pass: a counting sort of the bodies into cells, rebuilt in
// every substep into buffers that keep their size, and the candidate search around one body.
// The pair lists made from the cells are in sim/contact_pairs.cpp.
//
// Why the grid never misses a pair: a pair touches only if s*s > ex*ex + ey*ey holds in
// doubles, which by monotone rounding implies |ex| < |s| <= 2 * maxRadius for the rounded
// difference ex. The cells are wider than that by a margin far above the rounding error of
// the cell coordinates, and the cell index is a monotone function of the coordinate clamped
// into the grid, so two touching bodies always lie in the same or in neighbouring cells.

#include "sim/broad_phase.h"
#include "sim/step_pool.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelvanto {

namespace {

// Widening of the cells beyond the widest contact, far above any rounding of the cell coordinates.
constexpr double cellMargin = 1.0 + 1.0 / 1024;
// Candidate lists up to this length are sorted by insertion.
constexpr std::size_t insertionSortMax = 24;

}  // namespace

void sortIndices(std::uint32_t* first, std::uint32_t* last) {
    if (last - first < 2) return;
    if (std::size_t(last - first) > insertionSortMax) {
        std::sort(first, last);
        return;
    }
    for (std::uint32_t* p = first + 1; p < last; ++p) {
        const std::uint32_t v = *p;
        std::uint32_t* q = p;
        for (; q > first && q[-1] > v; --q) *q = q[-1];
        *q = v;
    }
}

namespace {

// The cell of a scaled coordinate, floor(u) clamped to [0, count - 1] while still a double,
// so that no infinite, huge or NaN value is ever converted to an integer.
std::uint32_t clampedCell(double u, std::uint32_t count) {
    if (!(u >= 1)) return 0;
    if (u >= double(count - 1)) return count - 1;
    return std::uint32_t(u);
}

// The part [lo, hi] of one axis that the grid covers: the bodies' span, cut to the box and
// one box size around it, so that a few far strays fold into the border cells.
void coverSpan(double boxSize, double& lo, double& hi) {
    if (!(boxSize > 0 && boxSize < std::numeric_limits<double>::max() / 4)) return;
    const double cutLo = std::max(lo, -boxSize);
    const double cutHi = std::min(hi, 2 * boxSize);
    if (cutLo <= cutHi) {
        lo = cutLo;
        hi = cutHi;
    }
}

}  // namespace

ContactGrid::Bounds::Bounds()
    : loX(std::numeric_limits<double>::infinity()), hiX(-loX), loY(loX), hiY(-loX) {}

void ContactGrid::Bounds::merge(const Bounds& o) {
    maxRadius = std::max(maxRadius, o.maxRadius);
    loX = std::min(loX, o.loX);
    hiX = std::max(hiX, o.hiX);
    loY = std::min(loY, o.loY);
    hiY = std::max(hiY, o.hiY);
    inGrid += o.inGrid;
}

void ContactGrid::reserveFor(std::size_t n) {
    if (rowStart_.size() == n + 1) return;
    byIndex_.resize(n);
    cellOf_.resize(n);
    meetsWall_.resize(n);
    byCell_.resize(n);
    scratch_.resize(n);
    pairs_.resize(pairsPerBody * n + extraPairs);
    rowPartners_.resize(pairs_.size());
    columnPartners_.resize(pairs_.size());
    rowStart_.resize(n + 1);
    columnStart_.resize(n + 1);
    byColumn_.resize(n);
    rowOfColumnSorted_.resize(n);
    // A grid of one row or one column may use every cell allowed.
    rowFirst_.reserve(cellsPerBody * n + extraCells + 1);
    columnFirst_.reserve(cellsPerBody * n + extraCells + 1);
}

inline ContactGrid::Cell ContactGrid::locate(const Entry& e) const {
    return {clampedCell((e.x - grid_.originX) * grid_.inverseWidth, grid_.columns),
            clampedCell((e.y - grid_.originY) * grid_.inverseWidth, grid_.rows)};
}

void ContactGrid::clearCounts() {
    columnFirst_.assign(std::size_t(grid_.columns) + 1, 0);
    rowFirst_.assign(std::size_t(grid_.rows) + 1, 0);
}

inline void ContactGrid::countCell(std::size_t i) {
    const Cell c = locate(byIndex_[i]);
    cellOf_[i] = c;
    ++columnFirst_[c.x];
    ++rowFirst_[c.y];
}

template <bool count>
ContactGrid::Bounds ContactGrid::copyBodies(const Box& box, const std::vector<Body*>& bodies,
                                            std::size_t first, std::size_t last) {
    Bounds b;
    for (std::size_t i = first; i < last; ++i) {
        const Body& body = *bodies[i];
        // Field by field: a whole-record copy is assembled on the stack and stalls the store.
        Entry& e = byIndex_[i];
        e.x = body.pos.x;
        e.y = body.pos.y;
        e.radius = body.radius;
        e.body = std::uint32_t(i);
        e.column = 0;
        meetsWall_[i] = (e.x < e.radius) | (e.x > box.boxW - e.radius) | (e.y < e.radius) |
                        (e.y > box.boxH - e.radius);
        // A body with a coordinate that is not finite, or a NaN radius, touches nothing.
        if (!(std::isfinite(e.x) && std::isfinite(e.y) && !std::isnan(e.radius))) {
            cellOf_[i] = {noCell, 0};
            continue;
        }
        cellOf_[i] = {0, 0};
        if (count) countCell(i);
        ++b.inGrid;
        b.maxRadius = std::max(b.maxRadius, std::fabs(e.radius));
        b.loX = std::min(b.loX, e.x);
        b.hiX = std::max(b.hiX, e.x);
        b.loY = std::min(b.loY, e.y);
        b.hiY = std::max(b.hiY, e.y);
    }
    return b;
}

bool ContactGrid::chooseCells(const Box& box, Bounds b, Geometry& g) const {
    // An infinite radius reaches every body: only the all-pairs pass handles it.
    double width = 2 * b.maxRadius * cellMargin;
    if (!std::isfinite(width)) return false;
    coverSpan(box.boxW, b.loX, b.hiX);
    coverSpan(box.boxH, b.loY, b.hiY);
    const double spanX = b.inGrid ? b.hiX - b.loX : 0;
    const double spanY = b.inGrid ? b.hiY - b.loY : 0;
    // Too many cells for the bodies: widen them. Wider cells stay exact, only slower.
    const double maxCells = double(cellsPerBody * b.inGrid + extraCells);
    width = std::max(width, std::max(spanX, spanY) / maxCells);
    g = Geometry();
    g.width = std::numeric_limits<double>::infinity();
    while (width > 0 && width <= std::numeric_limits<double>::max()) {
        const double cx = std::floor(spanX / width) + 1, cy = std::floor(spanY / width) + 1;
        if (cx * cy <= maxCells) {
            g.columns = std::uint32_t(cx);
            g.rows = std::uint32_t(cy);
            g.inverseWidth = 1 / width;
            g.width = width;
            break;
        }
        width *= 2;
    }
    g.originX = b.inGrid ? b.loX : 0;
    g.originY = b.inGrid ? b.loY : 0;
    return true;
}

bool ContactGrid::build(const Box& box, const std::vector<Body*>& bodies, StepPool* pool) {
    reserveFor(bodies.size());
    pairsListed_ = earlierListed_ = false;
    Bounds all;
    bool counted = false;
    if (pool) {
        // The same parts as the other phases: each thread reads the bodies already in its cache.
        partBounds_.resize(std::size_t(pool->threads()));
        for (Bounds& b : partBounds_) b = Bounds();
        auto copy = [&](int thread, std::size_t first, std::size_t last) {
            partBounds_[std::size_t(thread)] = copyBodies<false>(box, bodies, first, last);
        };
        pool->forEachPart(bodies.size(), copy);
        for (const Bounds& b : partBounds_) all.merge(b);
        nextReady_ = false;
    } else if (nextReady_) {
        // The bodies moved little since the last build: its bounds still place them well.
        grid_ = next_;
        clearCounts();
        all = copyBodies<true>(box, bodies, 0, bodies.size());
        const double needed = 2 * all.maxRadius * cellMargin;
        counted = std::isfinite(needed) && needed <= grid_.width;
    } else {
        all = copyBodies<false>(box, bodies, 0, bodies.size());
    }
    inGrid_ = std::uint32_t(all.inGrid);
    if (!counted) {
        if (!chooseCells(box, all, grid_)) {
            nextReady_ = false;
            return false;
        }
        clearCounts();
        for (std::size_t i = 0; i < byIndex_.size(); ++i)
            if (cellOf_[i].x != noCell) countCell(i);
    }
    sortIntoCells();
    // On threads the lists cost a serial sort of every pair, which loses to each thread's own
    // search once there are more pairs than bodies (chains; measured in bench/). Every few
    // builds the lists are tried again, to see whether the crowd has thinned.
    const bool list = !pool || !crowdedForThreads_ || ++buildsUnlisted_ % retryListsEvery == 0;
    pairsListed_ = list && findPairs(pool);
    if (pool && list) crowdedForThreads_ = !pairsListed_ || pairCount() > byIndex_.size();
    if (!pool) nextReady_ = chooseCells(box, all, next_);
    return true;
}

void ContactGrid::sortIntoCells() {
    // Two counting sorts, the counts already made, by column and then by row. Each is filled
    // from the back, so it keeps the order it was given and each count ends as its start.
    const std::size_t n = byIndex_.size();
    for (std::size_t c = 1; c < grid_.columns; ++c) columnFirst_[c] += columnFirst_[c - 1];
    for (std::size_t i = n; i-- > 0;) {
        const Cell c = cellOf_[i];
        if (c.x == noCell) continue;
        const std::uint32_t p = --columnFirst_[c.x];
        byColumn_[p] = byIndex_[i];
        byColumn_[p].column = c.x;
        rowOfColumnSorted_[p] = c.y;
    }
    for (std::size_t r = 1; r < grid_.rows; ++r) rowFirst_[r] += rowFirst_[r - 1];
    rowFirst_[grid_.rows] = inGrid_;
    for (std::size_t p = inGrid_; p-- > 0;) byCell_[--rowFirst_[rowOfColumnSorted_[p]]] = byColumn_[p];
}

template <bool laterOnly>
std::size_t ContactGrid::collectTouching(std::uint32_t i, std::uint32_t* out) const {
    const Cell cell = cellOf_[i];
    if (cell.x == noCell) return 0;
    const Entry self = byIndex_[i];
    const std::uint32_t left = cell.x > 0 ? cell.x - 1 : 0;
    const std::uint32_t right = std::min(cell.x + 1, grid_.columns - 1);
    const std::uint32_t bottom = cell.y > 0 ? cell.y - 1 : 0;
    const std::uint32_t top = std::min(cell.y + 1, grid_.rows - 1);
    const auto beforeColumn = [](const Entry& e, std::uint32_t column) { return e.column < column; };
    std::size_t m = 0;
    for (std::uint32_t row = bottom; row <= top; ++row) {
        // The three cells of a row are contiguous in cell order; a row is sorted by column.
        const Entry* rowBegin = byCell_.data() + rowFirst_[row];
        const Entry* rowEnd = byCell_.data() + rowFirst_[row + 1];
        const Entry* first = std::lower_bound(rowBegin, rowEnd, left, beforeColumn);
        const Entry* last = std::lower_bound(first, rowEnd, right + 1, beforeColumn);
        for (const Entry* p = first; p < last; ++p) {
            const Entry& e = *p;
            // The overlap test of computePairContact, term by term: equal sums, equal squares.
            const double s = self.radius + e.radius;
            const double ex = e.x - self.x;
            const double ey = e.y - self.y;
            const bool touches = s * s > ex * ex + ey * ey;
            // Written always, kept only when it counts: no branch to mispredict. `out` has room
            // for every other body, so the one extra write stays inside it.
            out[m] = e.body;
            m += std::size_t(touches & (laterOnly ? e.body > i : e.body != i));
        }
    }
    sortIndices(out, out + m);
    return m;
}

std::size_t ContactGrid::findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out) const {
    return laterOnly ? collectTouching<true>(i, out) : collectTouching<false>(i, out);
}

}  // namespace pelvanto
