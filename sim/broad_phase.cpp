// The uniform grid of the contact pass: a counting sort of the bodies into cells, rebuilt in
// every substep into buffers that keep their size, band by band of rows, and the search of
// each body's touching partners in the nine cells around it.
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

// Sorts a short list of keys ascending, by insertion when it is short.
inline void sortKeys(std::uint64_t* first, std::uint64_t* last) {
    if (std::size_t(last - first) > insertionSortMax) {
        std::sort(first, last);
        return;
    }
    for (std::uint64_t* p = first + 1; p < last; ++p) {
        const std::uint64_t v = *p;
        std::uint64_t* q = p;
        for (; q > first && q[-1] > v; --q) *q = q[-1];
        *q = v;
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


void ContactGrid::reserveFor(std::size_t n, int parts) {
    const std::size_t p = std::size_t(std::max(parts, 1));
    if (placeOf_.size() == n && partBounds_.size() == p) return;
    placeOf_.resize(n);
    cellOf_.resize(n);
    byCell_.resize(n);
    cellEnd_.assign(cellsPerBody * n + extraCells + 1, 0);
    partBounds_.assign(p, Bounds());
    // Each part's row of counts on cache lines of its own: parts count at once.
    bandStride_ = (p + 15) / 16 * 16;
    bandCount_.assign(p * bandStride_, 0);
    bandStaged_.assign(p * bandStride_, 0);
    staged_.resize(n);
    bandStart_.assign(p + 1, 0);
    bandFirstRow_.assign(p + 1, 0);
    geometryReady_ = nextReady_ = false;
}

inline void ContactGrid::locate(const Body& body, Place& place, std::uint32_t& cell) const {
    place.column = clampedCell((body.pos.x - grid_.originX) * grid_.inverseWidth, grid_.columns);
    place.row = clampedCell((body.pos.y - grid_.originY) * grid_.inverseWidth, grid_.rows);
    cell = place.row * grid_.columns + place.column;
}

inline std::uint32_t ContactGrid::bandOf(std::uint32_t row) const {
    const std::uint32_t* first = bandFirstRow_.data() + 1;
    return std::uint32_t(std::upper_bound(first, first + partBounds_.size() - 1, row) - first);
}

inline void ContactGrid::countBand(int part, std::uint32_t row) {
    ++bandCount_[std::size_t(part) * bandStride_ + bandOf(row)];
}

void ContactGrid::copyPart(const Box&, const std::vector<Body*>& bodies, int part, std::size_t first,
                           std::size_t last) {
    const std::size_t parts = partBounds_.size();
    std::fill_n(bandCount_.data() + std::size_t(part) * bandStride_, parts, 0u);
    Bounds b;
    for (std::size_t i = first; i < last; ++i) {
        const Body& body = *bodies[i];
        Place& place = placeOf_[i];
        const double x = body.pos.x, y = body.pos.y, r = body.radius;
        // A body with a coordinate that is not finite, or a NaN radius, touches nothing.
        if (!(std::isfinite(x) && std::isfinite(y) && !std::isnan(r))) {
            place.column = noCell;
            cellOf_[i] = noCell;
            continue;
        }
        if (geometryReady_) {
            locate(body, place, cellOf_[i]);
            countBand(part, place.row);
        } else {
            place.column = 0;  // placed once the cells are chosen
        }
        ++b.inGrid;
        b.maxRadius = std::max(b.maxRadius, std::fabs(r));
        b.loX = std::min(b.loX, x);
        b.hiX = std::max(b.hiX, x);
        b.loY = std::min(b.loY, y);
        b.hiY = std::max(b.hiY, y);
    }
    partBounds_[std::size_t(part)] = b;
    if (geometryReady_) stagePart(part, first, last);
}

void ContactGrid::stagePart(int part, std::size_t first, std::size_t last) {
    // The part's bodies grouped by band, each group in index order, so that a band's sort
    // reads only its own bodies.
    const std::size_t parts = partBounds_.size();
    const std::uint32_t* count = bandCount_.data() + std::size_t(part) * bandStride_;
    std::uint32_t* start = bandStaged_.data() + std::size_t(part) * bandStride_;
    std::uint32_t running = std::uint32_t(first);
    for (std::size_t band = 0; band < parts; ++band) {
        start[band] = running;
        running += count[band];
    }
    // Each start becomes its group's end as it fills; the counts say where the group began.
    for (std::size_t i = first; i < last; ++i)
        if (placeOf_[i].column != noCell) staged_[start[bandOf(placeOf_[i].row)]++] = std::uint32_t(i);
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

bool ContactGrid::placeParts(const Box& box) {
    const std::size_t parts = partBounds_.size();
    Bounds all;
    for (const Bounds& b : partBounds_) all.merge(b);
    inGrid_ = std::uint32_t(all.inGrid);
    const double needed = 2 * all.maxRadius * cellMargin;
    if (!std::isfinite(needed)) {
        geometryReady_ = false;
        return false;
    }
    if (!geometryReady_ || needed > grid_.width) {
        // No cells yet, or a radius has grown too wide for them: new cells from these bodies,
        // and the bands split evenly by rows. Rare, so on the calling thread.
        chooseCells(box, all, grid_);
        for (std::size_t b = 0; b <= parts; ++b) bandFirstRow_[b] = std::uint32_t(grid_.rows * b / parts);
        geometryReady_ = true;
        std::fill(bandCount_.begin(), bandCount_.end(), 0u);
        const std::vector<Body*>& bodies = *bodies_;
        for (std::size_t i = 0; i < placeOf_.size(); ++i) {
            if (placeOf_[i].column == noCell) continue;
            locate(*bodies[i], placeOf_[i], cellOf_[i]);
            countBand(0, placeOf_[i].row);
        }
        // All of them now one part.
        stagePart(0, 0, placeOf_.size());
    }
    // Band b starts after every body of the bands before it, whichever part counted them.
    std::uint32_t start = 0;
    for (std::size_t band = 0; band < parts; ++band) {
        bandStart_[band] = start;
        for (std::size_t part = 0; part < parts; ++part) start += bandCount_[part * bandStride_ + band];
    }
    bandStart_[parts] = start;
    // The next build takes its cells from these bodies, which will have moved only a little.
    nextReady_ = chooseCells(box, all, next_);
    return true;
}

void ContactGrid::sortPart(int band) {
    // A counting sort of the cells of this band's rows, over the band's bodies as each part
    // staged them, parts in order: so each cell holds its bodies in index order. Writes only
    // this band's cells' ends and its own run of byCell_.
    const std::size_t parts = partBounds_.size();
    const std::uint32_t lo = bandFirstRow_[std::size_t(band)] * grid_.columns;
    const std::uint32_t hi = bandFirstRow_[std::size_t(band) + 1] * grid_.columns;
    std::uint32_t* ends = cellEnd_.data() + 1;
    std::fill(ends + lo, ends + hi, 0u);
    const std::uint32_t* cells = cellOf_.data();
    const std::vector<Body*>& bodies = *bodies_;
    const auto eachBody = [&](auto f) {
        for (std::size_t part = 0; part < parts; ++part) {
            const std::size_t k = part * bandStride_ + std::size_t(band);
            // The staged group ends where its count says it began.
            const std::uint32_t last = bandStaged_[k], first = last - bandCount_[k];
            for (std::uint32_t s = first; s < last; ++s) f(staged_[s]);
        }
    };
    eachBody([&](std::uint32_t i) { ++ends[cells[i]]; });
    std::uint32_t running = bandStart_[std::size_t(band)];
    for (std::uint32_t c = lo; c < hi; ++c) {
        const std::uint32_t count = ends[c];
        ends[c] = running;
        running += count;
    }
    // Each cell's start becomes its end as it fills.
    eachBody([&](std::uint32_t i) {
        // Field by field: a whole-record copy is assembled on the stack and stalls the store.
        const Body& body = *bodies[i];
        Entry& e = byCell_[ends[cells[i]]++];
        e.state.pos = body.pos;
        e.state.velX = body.vel.x;
        e.state.velY = body.vel.y;
        e.state.radius = body.radius;
        e.body = i;
        e.column = placeOf_[i].column;
        e.row = placeOf_[i].row;
        placeOf_[i].position = std::uint32_t(&e - byCell_.data());
    });
}

void ContactGrid::beginBuild(const std::vector<Body*>& bodies) {
    bodies_ = &bodies;
    geometryReady_ = nextReady_;
    if (!nextReady_) return;
    grid_ = next_;
    // Bands of about equal bodies, from where the last build's bodies lay: the y of the body
    // that opened each band's share, in its new row.
    const std::size_t parts = partBounds_.size();
    for (std::size_t b = 1; b < parts; ++b) {
        const std::uint32_t row =
            inGrid_ ? clampedCell((byCell_[std::size_t(inGrid_) * b / parts].state.pos.y - grid_.originY) *
                                      grid_.inverseWidth,
                                  grid_.rows)
                    : std::uint32_t(grid_.rows * b / parts);
        bandFirstRow_[b] = std::max(bandFirstRow_[b - 1], row);
    }
    bandFirstRow_[parts] = grid_.rows;
}

bool ContactGrid::build(const Box& box, const std::vector<Body*>& bodies) {
    reserveFor(bodies.size(), 1);
    // Fresh cells every time: a lone build has no last one to take them from.
    geometryReady_ = nextReady_ = false;
    bodies_ = &bodies;
    copyPart(box, bodies, 0, 0, bodies.size());
    if (!placeParts(box)) return false;
    sortPart(0);
    return true;
}

inline ContactGrid::Entry ContactGrid::entryOf(std::uint32_t i) const {
    return {contactStateOf(*(*bodies_)[i]), i, placeOf_[i].column, placeOf_[i].row};
}

template <bool laterOnly>
std::size_t ContactGrid::collectTouching(const Entry& self, std::uint64_t* out) const {
    if (self.column == noCell) return 0;
    const std::uint32_t i = self.body;
    const std::uint32_t left = self.column > 0 ? self.column - 1 : 0;
    const std::uint32_t right = std::min(self.column + 1, grid_.columns - 1);
    const std::uint32_t bottom = self.row > 0 ? self.row - 1 : 0;
    const std::uint32_t top = std::min(self.row + 1, grid_.rows - 1);
    const double sx = self.state.pos.x, sy = self.state.pos.y, sr = self.state.radius;
    const Entry* entries = byCell_.data();
    std::size_t m = 0;
    for (std::uint32_t row = bottom; row <= top; ++row) {
        // The three cells of a row are contiguous in cell order.
        const std::uint32_t first = cellEnd_[row * grid_.columns + left];
        const std::uint32_t last = cellEnd_[row * grid_.columns + right + 1];
        for (std::uint32_t p = first; p < last; ++p) {
            const ContactState& e = entries[p].state;
            const std::uint32_t body = entries[p].body;
            // The overlap test of computePairContact, term by term: equal sums, equal squares.
            const double s = sr + e.radius;
            const double ex = e.pos.x - sx;
            const double ey = e.pos.y - sy;
            const bool touches = s * s > ex * ex + ey * ey;
            // Written always, kept only when it counts: no branch to mispredict. `out` has room
            // for every other body, so the one extra write stays inside it.
            out[m] = (std::uint64_t(body) << 32) | p;
            m += std::size_t(touches & (laterOnly ? body > i : body != i));
        }
    }
    // By body index, which is the order of the all-pairs pass. Most bodies touch one or none.
    if (m > 1) sortKeys(out, out + m);
    return m;
}

std::size_t ContactGrid::findTouching(std::uint32_t i, bool laterOnly, std::uint32_t* out) const {
    std::vector<std::uint64_t> keys(placeOf_.size() + 1);
    const Entry self = entryOf(i);
    const std::size_t m = laterOnly ? collectTouching<true>(self, keys.data()) : collectTouching<false>(self, keys.data());
    for (std::size_t t = 0; t < m; ++t) out[t] = std::uint32_t(keys[t] >> 32);
    return m;
}

void ContactGrid::gatherContacts(const Box& box, Body& self, std::uint32_t p, std::uint64_t* scratch) const {
    const Entry& entry = byCell_[p];
    const std::uint32_t k = entry.body;
    const std::size_t m = collectTouching<false>(entry, scratch);
    PairContact c;
    std::size_t t = 0;
    // Earlier bodies took the role of a in the all-pairs pass, with this body as b.
    for (; t < m && std::uint32_t(scratch[t] >> 32) < k; ++t)
        if (computePairContact(byCell_[std::uint32_t(scratch[t])].state, entry.state, c)) addPairContactToB(self, c);
    applyWallContact(self, box);
    for (; t < m; ++t)
        if (computePairContact(entry.state, byCell_[std::uint32_t(scratch[t])].state, c)) addPairContactToA(self, c);
}

void applyContactsGrid(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid) {
    // Grown once per size of world, then reused.
    thread_local std::vector<std::uint64_t> scratch;
    scratch.resize(bodies.size() + 1);
    for (std::uint32_t p = 0; p < grid.inGrid(); ++p) grid.gatherContacts(box, *bodies[grid.bodyAt(p)], p, scratch.data());
    for (std::size_t k = 0; k < bodies.size(); ++k)
        if (!grid.isInGrid(std::uint32_t(k))) applyWallContact(*bodies[k], box);
}

}  // namespace pelvanto
