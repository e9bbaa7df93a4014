// The uniform grid of the contact pass: a counting sort of the bodies into cells, rebuilt in
// every substep into buffers that keep their size, band by band of rows, unless the candidate
// lists of the last build still hold (contact_lists.cpp). The search of each body's partners
// and its sum are in contact_gather.cpp.
//
// Why the grid never misses a pair: a pair touches only if s*s > ex*ex + ey*ey holds in
// doubles, which by monotone rounding implies |ex| < |s| <= 2 * maxRadius for the rounded
// difference ex. The cells are wider than that by a margin far above the rounding error of
// the cell coordinates, and the cell index is a monotone function of the coordinate clamped
// into the grid, so two touching bodies always lie in the same or in neighbouring cells. A big
// body of radius R reaches a small one less than R + smallRadius away: at most that over the
// width, plus one, cells away; it searches one cell further still.


#include "sim/broad_phase.h"
#include "sim/pair_law.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelvanto {

namespace {

// Widening of the cells beyond the widest contact, far above any rounding of the cell coordinates.
constexpr double cellMargin = 1.0 + 1.0 / 1024;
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

void ContactGrid::Bounds::addRadius(double r) {
    if (widestCount == bigMax + 1 && !(r > widest[bigMax])) return;
    std::size_t k = widestCount < bigMax + 1 ? widestCount++ : bigMax;
    for (; k > 0 && widest[k - 1] < r; --k) widest[k] = widest[k - 1];
    widest[k] = r;
}

void ContactGrid::Bounds::merge(const Bounds& o) {
    for (std::size_t k = 0; k < o.widestCount; ++k) addRadius(o.widest[k]);
    maxRadius = std::max(maxRadius, o.maxRadius);
    loX = std::min(loX, o.loX);
    hiX = std::max(hiX, o.hiX);
    loY = std::min(loY, o.loY);
    hiY = std::max(hiY, o.hiY);
    inGrid += o.inGrid;
}

void ContactGrid::reserveFor(std::size_t n, int parts) {
    const std::size_t p = std::size_t(std::max(parts, 1));
    if (placeOf_.size() == n && partBounds_.size() == p) return;
    placeOf_.resize(n);
    cellOf_.resize(n);
    groupOf_.resize(n);
    staged_.resize(n);
    unsorted_.resize(n);
    unsortedMotion_.resize(n);
    // Two beyond the last: the pair search reads a record or two past a run's end.
    byCell_.resize(n + 2);
    byCellMotion_.resize(n);
    stagedMotion_.resize(n);
    forceOf_.resize(n);
    cellEnd_.assign(cellsPerBody * n + extraCells + 1, 0);
    partBounds_.assign(p, Bounds());
    partRanges_.assign(p, PartRanges());
    listKeys_.resize(listKeysPerBody * n);
    listStart_.resize(n);
    listCount_.resize(n);
    orderedLists_.resize(2 * n + listKeys_.size() / 2);
    laterStart_.resize(n + 1);
    anchorOf_.resize(n);
    pairEnd_.resize(n);
    changedRecords_.resize(n);
    contacts_.resize(listKeys_.size() / 3);
    partMoved_.assign(p, 0);
    partFilled_.assign(p, 0);
    listsReady_ = reusing_ = false;
    // Each part's row of counts on cache lines of its own: parts count at once.
    bandStride_ = (p + 1 + 15) / 16 * 16;
    bandCount_.assign(p * bandStride_, 0);
    groupEnd_.assign(p * bandStride_, 0);
    bandStart_.assign(p + 1, 0);
    bandFirstRow_.assign(p + 1, 0);
    bandOfRow_.reserve(cellEnd_.size());
    geometryReady_ = nextReady_ = false;
}

inline void ContactGrid::locate(const Body& body, Place& place, std::uint32_t& cell) const {
    const double u = (body.pos.x - grid_.originX) * grid_.inverseWidth;
    const double v = (body.pos.y - grid_.originY) * grid_.inverseWidth;
    place.column = clampedCell(grid_.rowsAlongX ? v : u, grid_.columns);
    place.row = clampedCell(grid_.rowsAlongX ? u : v, grid_.rows);
    cell = place.row * grid_.columns + place.column;
}

inline std::uint32_t ContactGrid::bandOf(std::uint32_t row) const { return bandOfRow_[row]; }

void ContactGrid::fillBandOfRow() {
    // Never more rows than cells, which reserveFor made room for: no allocation.
    bandOfRow_.resize(grid_.rows);
    for (std::size_t b = 0; b + 1 < bandFirstRow_.size(); ++b)
        std::fill(bandOfRow_.begin() + bandFirstRow_[b], bandOfRow_.begin() + bandFirstRow_[b + 1], std::uint32_t(b));
}

void ContactGrid::copyPart(const std::vector<Body*>& bodies, int part, PartRanges ranges) {
    partRanges_[std::size_t(part)] = ranges;
    if (reusing_) {
        partMoved_[std::size_t(part)] = !copyInPlace(bodies, part);
        return;
    }
    Bounds b;
    std::uint32_t* count = bandCount_.data() + std::size_t(part) * bandStride_;
    std::fill_n(count, partBounds_.size() + 1, 0u);
    std::uint32_t k = partStart(ranges);
    eachOfPart(part, [&](std::size_t i) {
        const Body& body = *bodies[i];
        const double x = body.pos.x, y = body.pos.y, r = body.radius;
        forceOf_[i] = body.force;
        // A body with a coordinate that is not finite, or a NaN radius, touches nothing.
        if (!(std::isfinite(x) && std::isfinite(y) && !std::isnan(r))) {
            cellOf_[i] = noCell;
            return;
        }
        cellOf_[i] = 0;  // in the grid; its cell follows once the cells are known
        // Where the lists will be made from, if this build makes them.
        if (grid_.margin > 0 || !geometryReady_) anchorOf_[i] = {x, y, r, 0};
        ++b.inGrid;
        b.maxRadius = std::max(b.maxRadius, std::fabs(r));
        b.addRadius(std::fabs(r));
        b.loX = std::min(b.loX, x);
        b.hiX = std::max(b.hiX, x);
        b.loY = std::min(b.loY, y);
        b.hiY = std::max(b.hiY, y);
        // In the cells of the last build, while the body is at hand.
        if (geometryReady_) ++count[takeRecord(body, i, k++)];
    });
    partBounds_[std::size_t(part)] = b;
    partFilled_[std::size_t(part)] = k;
    if (geometryReady_) stageCounted(part);
}

inline std::uint32_t ContactGrid::takeRecord(const Body& body, std::size_t i, std::uint32_t k) {
    locate(body, placeOf_[i], cellOf_[i]);
    // Field by field: a whole-record copy is assembled on the stack and stalls the store.
    Entry& e = unsorted_[k];
    e.x = body.pos.x;
    e.y = body.pos.y;
    e.radius = body.radius;
    e.body = std::uint32_t(i);
    e.cell = cellOf_[i];
    Motion& m = unsortedMotion_[k];
    m.z = body.pos.z;
    m.velX = body.vel.x;
    m.velY = body.vel.y;
    // Group `parts` holds the part's big bodies.
    const std::uint32_t parts = std::uint32_t(partBounds_.size());
    return groupOf_[k] = std::fabs(body.radius) > grid_.smallRadius ? parts : bandOf(placeOf_[i].row);
}

void ContactGrid::stagePart(int part) {
    const std::vector<Body*>& bodies = *bodies_;
    std::uint32_t* count = bandCount_.data() + std::size_t(part) * bandStride_;
    std::fill_n(count, partBounds_.size() + 1, 0u);
    std::uint32_t k = partStart(partRanges_[std::size_t(part)]);
    eachOfPart(part, [&](std::size_t i) {
        if (cellOf_[i] != noCell) ++count[takeRecord(*bodies[i], i, k++)];
    });
    partFilled_[std::size_t(part)] = k;
    stageCounted(part);
}

void ContactGrid::stageCounted(int part) {
    // The part's records, grouped by band: then a band's sort reads only its own, each part's
    // group in one run.
    const std::size_t parts = partBounds_.size();
    const std::uint32_t* count = bandCount_.data() + std::size_t(part) * bandStride_;
    std::uint32_t* end = groupEnd_.data() + std::size_t(part) * bandStride_;
    const std::uint32_t first = partStart(partRanges_[std::size_t(part)]), last = partFilled_[std::size_t(part)];
    std::uint32_t running = first;
    for (std::size_t band = 0; band <= parts; ++band) {
        end[band] = running;
        running += count[band];
    }
    // Each group's start becomes its end as it fills.
    for (std::uint32_t k = first; k < last; ++k) {
        const std::uint32_t s = end[groupOf_[k]]++;
        staged_[s] = unsorted_[k];
        stagedMotion_[s] = unsortedMotion_[k];
    }
}

bool ContactGrid::chooseCells(const Box& box, Bounds b, bool lists, Geometry& g) const {
    // An infinite radius reaches every body: only the all-pairs pass handles it.
    if (!std::isfinite(2 * b.maxRadius * cellMargin)) return false;
    // Cells for all but the widest few, where those are much wider than the rest.
    double small = b.maxRadius;
    if (b.widestCount == bigMax + 1 && b.widest[bigMax] * bigRatio < b.maxRadius) small = b.widest[bigMax];
    chooseListMargin(small, b.maxRadius, lists, g);
    double width = (2 * small + g.margin) * cellMargin;
    coverSpan(box.boxW, b.loX, b.hiX);
    coverSpan(box.boxH, b.loY, b.hiY);
    const double spanX = b.inGrid ? b.hiX - b.loX : 0;
    const double spanY = b.inGrid ? b.hiY - b.loY : 0;
    // Too many cells for the bodies: widen them. Wider cells stay exact, only slower.
    const double maxCells = double(cellsPerBody * b.inGrid + extraCells);
    width = std::max({width, std::max(spanX, spanY) / maxCells, std::sqrt(spanX * spanY / maxCells)});
    const double margin = g.margin, hold = g.hold;
    g = Geometry();
    g.margin = margin;
    g.hold = hold;
    g.width = std::numeric_limits<double>::infinity();
    while (width > 0 && width <= std::numeric_limits<double>::max()) {
        const double cx = std::floor(spanX / width) + 1, cy = std::floor(spanY / width) + 1;
        if (cx * cy <= maxCells) {
            g.rowsAlongX = cx > cy;
            g.columns = std::uint32_t(g.rowsAlongX ? cy : cx);
            g.rows = std::uint32_t(g.rowsAlongX ? cx : cy);
            g.inverseWidth = 1 / width;
            g.width = width;
            break;
        }
        width *= 1.125;
    }
    g.originX = b.inGrid ? b.loX : 0;
    g.originY = b.inGrid ? b.loY : 0;
    g.smallRadius = small;
    return true;
}

bool ContactGrid::placeParts(const Box& box) {
    // The cells and records of the build that made the lists.
    if (reusing_) return true;
    ++built_;
    reusesOfLists_ = 0;
    if (listSkips_ > 0) --listSkips_;
    // Whether the copies took the anchors, before the cells may change below.
    const bool anchored = grid_.margin > 0 || !geometryReady_;
    const std::size_t parts = partBounds_.size();
    Bounds all;
    for (const Bounds& b : partBounds_) all.merge(b);
    inGrid_ = std::uint32_t(all.inGrid);
    if (!std::isfinite(2 * all.maxRadius * cellMargin)) {
        geometryReady_ = nextReady_ = false;
        return false;
    }
    const auto bigStaged = [&] {
        std::size_t big = 0;
        for (std::size_t part = 0; part < parts; ++part) big += bandCount_[part * bandStride_ + parts];
        return big;
    };
    if (!geometryReady_ || bigStaged() > bigMax) {
        // No cells yet, or radii have grown too wide for them: new cells from these bodies,
        // and the bands split evenly by rows. Rare, so on the calling thread.
        chooseCells(box, all, listSkips_ == 0, grid_);
        for (std::size_t b = 0; b <= parts; ++b) bandFirstRow_[b] = std::uint32_t(grid_.rows * b / parts);
        fillBandOfRow();
        geometryReady_ = true;
        for (std::size_t part = 0; part < parts; ++part) stagePart(int(part));
    }
    // Band b starts after every body of the bands before it, whichever part staged them.
    std::uint32_t start = 0;
    for (std::size_t band = 0; band < parts; ++band) {
        bandStart_[band] = start;
        for (std::size_t part = 0; part < parts; ++part) start += bandCount_[part * bandStride_ + band];
    }
    bandStart_[parts] = smallInGrid_ = start;
    // The big bodies after the cells, in no particular order: each body sorts its partners.
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t k = part * bandStride_ + parts;
        for (std::uint32_t s = groupEnd_[k] - bandCount_[k]; s < groupEnd_[k]; ++s) {
            byCellMotion_[start] = stagedMotion_[s];
            anchorOf_[staged_[s].body].record = start;
            byCell_[start++] = staged_[s];
        }
    }
    // The next build takes its cells from these bodies, which will have moved only a little.
    nextReady_ = chooseCells(box, all, listSkips_ == 0, next_);
    listsReady_ = anchored && grid_.margin > 0;
    return true;
}

template <typename F>
inline void ContactGrid::eachStaged(int band, F f) const {
    const std::size_t parts = partBounds_.size();
    for (std::size_t part = 0; part < parts; ++part) {
        const std::size_t k = part * bandStride_ + std::size_t(band);
        // A group ends where it was filled to and began its count before.
        const std::uint32_t last = groupEnd_[k], first = last - bandCount_[k];
        for (std::uint32_t s = first; s < last; ++s) f(s);
    }
}

void ContactGrid::sortPart(int band) {
    if (reusing_) return;
    // A counting sort of the cells of this band's rows over the band's staged bodies. Writes
    // only this band's cells' ends and its own run of byCell_.
    const std::uint32_t columns = grid_.columns;
    const std::uint32_t lo = bandFirstRow_[std::size_t(band)] * columns;
    const std::uint32_t hi = bandFirstRow_[std::size_t(band) + 1] * columns;
    std::uint32_t* ends = cellEnd_.data() + 1;
    const bool lists = grid_.margin > 0;
    std::fill(ends + lo, ends + hi, 0u);
    eachStaged(band, [&](std::uint32_t s) { ++ends[staged_[s].cell]; });
    std::uint32_t running = bandStart_[std::size_t(band)];
    for (std::uint32_t c = lo; c < hi; ++c) {
        const std::uint32_t count = ends[c];
        ends[c] = running;
        running += count;
    }
    // Each cell's start becomes its end as it fills; the motions are read beside the records,
    // in one stream.
    eachStaged(band, [&](std::uint32_t s) {
        const Entry& e = staged_[s];
        const std::uint32_t p = ends[e.cell]++;
        byCell_[p] = e;
        byCellMotion_[p] = stagedMotion_[s];
        if (lists) anchorOf_[e.body].record = p;
    });
}

void ContactGrid::beginBuild(const std::vector<Body*>& bodies) {
    bodies_ = &bodies;
    reusing_ = listsReady_;
    if (!reusing_) takeNextCells();
}

void ContactGrid::takeNextCells() {
    geometryReady_ = nextReady_;
    if (!nextReady_) return;
    grid_ = next_;
    // Bands of about equal bodies, from where the last build's bodies lay: the row of the body
    // that opened each band's share, in the new cells.
    const std::size_t parts = partBounds_.size();
    for (std::size_t b = 1; b < parts; ++b) {
        std::uint32_t row = std::uint32_t(grid_.rows * b / parts);
        if (smallInGrid_) {
            const Entry& first = byCell_[std::size_t(smallInGrid_) * b / parts];
            const double along = grid_.rowsAlongX ? first.x - grid_.originX : first.y - grid_.originY;
            row = clampedCell(along * grid_.inverseWidth, grid_.rows);
        }
        bandFirstRow_[b] = std::max(bandFirstRow_[b - 1], row);
    }
    bandFirstRow_[parts] = grid_.rows;
    fillBandOfRow();
}

bool ContactGrid::build(const Box& box, const std::vector<Body*>& bodies) {
    reserveFor(bodies.size(), 1);
    // Fresh cells every time: a lone build has no last one to take them from.
    geometryReady_ = nextReady_ = reusing_ = false;
    bodies_ = &bodies;
    copyPart(bodies, 0, {{0, 0}, {0, bodies.size()}, 0});
    if (!placeParts(box)) return false;
    sortPart(0);
    // Nothing follows a lone build to reuse its lists.
    listsReady_ = false;
    return true;
}

}  // namespace pelvanto
