// The candidate lists of the contact grid: kept from one build over the next substeps while
// no body has moved more than its share of their margin, each body's state copied into its
// record of the build in place; on one thread made here, in body order, each pair found once;
// the gathers over them are in contact_gather.cpp.
//
// Why the lists never miss a pair. Write u = 2^-53; with no overflow or underflow, each
// rounded operation is exact times (1 + d), |d| <= u. Radii are at most 2^400 and the margin M
// at least 2^-400 and 2^-30 times the widest contact (else no lists are kept), so no square
// below overflows or underflows but a sum of squares of differences, which then only errs the
// safe way (an overflow is no candidate and no touch, an underflow is both). A pair touches
// now when fl(s*s) > fl(fl(ex*ex) + fl(ey*ey)), ex = fl(xj - xi): its true distance is then
// below |s| (1 + 4u). It is a candidate unless, at the build, fl(a*a) <= the same sum with
// a = fl(|s| + M): its true distance then was above (|s| + M)(1 - 5u). A body keeps the lists
// while fl(fl(dx*dx) + fl(dy*dy)) <= fl(h*h), dx = fl(x - x0), h = fl(0.45 M): it has moved
// less than 0.45 M (1 + 5u). By the triangle inequality a pair that was no candidate is still
// more than |s| + 0.1 M - 12u (|s| + M) apart, and 0.1 M is far above 16u |s|: it does not
// touch. The cells are wider than |s| + M, so the build finds every candidate; and since both
// bodies of a touching pair lay less than |s| + M apart at the build, a body that searches the
// cells of the build with the positions of now finds every body it touches.

#include <algorithm>
#include <cmath>

#include "sim/broad_phase.h"
#include "sim/key_sort.h"

namespace pelvanto {

namespace {

// The lists' margin, as a share of the widest small contact, and how far a body may move
// before they are made again (measured in bench/).
constexpr double listMargin = 1.0 / 6;
constexpr double listHold = 0.45;
// The margin's bounds that keep the proof above: no overflow or underflow of its squares, and
// far above the rounding of the widest contact.
constexpr double listMaxRadius = 0x1p400, listMinMargin = 0x1p-400, listRelativeMargin = 0x1p-30;
// The most builds in a row that make no lists after lists that no substep reused: a world
// coming to rest takes them up again within a few ticks.
constexpr std::uint32_t listMaxBackoff = 256;

}  // namespace

void ContactGrid::chooseListMargin(double small, double maxRadius, bool lists, Geometry& g) {
    g.margin = listMargin * (2 * small);
    g.margin = std::max(g.margin, listRelativeMargin * (2 * maxRadius));
    if (!(lists && maxRadius <= listMaxRadius && g.margin >= listMinMargin)) g.margin = 0;
    g.hold = listHold * g.margin;
}

bool ContactGrid::copyInPlace(const std::vector<Body*>& bodies, int part) {
    const double hold2 = grid_.hold * grid_.hold;
    bool moved = false;
    eachOfPart(part, [&](std::size_t i) {
        const Body& body = *bodies[i];
        const double x = body.pos.x, y = body.pos.y, r = body.radius;
        if (cellOf_[i] == noCell) {
            // Out of the grid still, unless it has come back.
            moved |= std::isfinite(x) && std::isfinite(y) && !std::isnan(r);
            return;
        }
        const Anchor& a = anchorOf_[i];
        const double dx = x - a.x, dy = y - a.y;
        moved |= !(dx * dx + dy * dy <= hold2) || r != a.radius;
        forceOf_[i] = body.force;
        Entry& e = byCell_[a.record];
        e.x = x;
        e.y = y;
        e.radius = r;
        byCellMotion_[a.record] = {body.pos.z, body.vel.x, body.vel.y};
    });
    return !moved;
}

bool ContactGrid::keepLists() {
    if (!reusing_) return true;
    for (const std::uint8_t moved : partMoved_)
        if (moved) {
            reusing_ = listsReady_ = false;
            if (reusesOfLists_ == 0)
                skipLists();
            else
                listBackoff_ = 0;
            takeNextCells();
            return false;
        }
    ++reused_;
    ++reusesOfLists_;
    return true;
}

void ContactGrid::skipLists() {
    listBackoff_ = std::min(std::max(4 * listBackoff_, 1u), listMaxBackoff);
    listSkips_ = listBackoff_;
}

void ContactGrid::dropLists() {
    listsReady_ = false;
    skipLists();
    // The cells already chosen for the next build keep their width, which stays exact.
    next_.margin = next_.hold = 0;
}

bool ContactGrid::makeOrderedLists(std::uint64_t* scratch) {
    // The first half of listKeys_ takes the candidate pairs as found (lower body << 32 | the
    // other's record), the second their keys (other body << 32 | its record) by lower body.
    const std::size_t half = listKeys_.size() / 2;
    std::uint64_t* found = listKeys_.data();
    std::uint32_t* start = laterStart_.data();
    const std::uint32_t n = std::uint32_t(placeOf_.size());
    std::fill_n(start, n + 1, 0u);
    std::size_t m = 0;
    const double slack = grid_.margin;
    // Records p and q kept if they are candidates, by the test of testCandidate, the same
    // either way round. Written always, kept only when it counts (and `counts`): no branch to
    // mispredict.
    const auto pair = [&](const Entry& a, std::uint32_t p, std::uint32_t q, bool counts) {
        const Entry& b = byCell_[q];
        const double s = std::fabs(a.radius + b.radius) + slack;
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const bool aFirst = a.body < b.body;
        const std::uint32_t lower = aFirst ? a.body : b.body;
        found[m] = (std::uint64_t(lower) << 32) | (aFirst ? q : p);
        const std::size_t kept = std::size_t(counts & (s * s > ex * ex + ey * ey));
        start[lower] += std::uint32_t(kept);
        m += kept;
    };
    // Room for every candidate a record may write: else the lists do not fit.
    if (!eachNeighbourPair(0, smallInGrid_, [&](std::size_t most) { return half - m > most; }, pair)) return false;
    // A big body searches the cells in every substep for its later partners: it is a
    // candidate of the earlier small bodies it reaches.
    for (std::uint32_t p = smallInGrid_; p < inGrid_; ++p) {
        const Entry& a = byCell_[p];
        const std::size_t k = collectTouching<false, true>(a.body, a.x, a.y, a.radius, placeOf_[a.body], slack, scratch);
        for (std::size_t t = 0; t < k; ++t) {
            const std::uint32_t other = std::uint32_t(scratch[t] >> 32);
            if (other > a.body || std::uint32_t(scratch[t]) >= smallInGrid_) continue;
            if (m == half) return false;
            found[m++] = (std::uint64_t(other) << 32) | p;
            ++start[other];
        }
    }
    // By lower body, a counting sort; start[b] then ends body b's run.
    std::uint32_t running = 0;
    for (std::uint32_t b = 0; b < n; ++b) {
        const std::uint32_t count = start[b];
        start[b] = running;
        running += count;
    }
    std::uint64_t* grouped = listKeys_.data() + half;
    for (std::size_t t = 0; t < m; ++t) {
        const std::uint32_t q = std::uint32_t(found[t]);
        grouped[start[found[t] >> 32]++] = (std::uint64_t(byCell_[q].body) << 32) | q;
    }
    // Body by body: its record, then its later candidates by index, or a mark for a body out of
    // the grid or one that searches.
    std::uint32_t* out = orderedLists_.data();
    for (std::uint32_t i = 0, first = 0; i < n; first = start[i++]) {
        if (cellOf_[i] == noCell) {
            *out++ = noCell;
            *out++ = 0;
            continue;
        }
        const std::uint32_t p = anchorOf_[i].record;
        *out++ = p;
        if (p >= smallInGrid_) {
            *out++ = noList;
            continue;
        }
        std::uint64_t* keys = grouped + first;
        const std::uint32_t count = start[i] - first;
        if (count > 1) sortKeys(keys, keys + count, scratch, n);
        *out++ = count;
        for (std::uint32_t t = 0; t < count; ++t) *out++ = std::uint32_t(keys[t]);
    }
    return true;
}

}  // namespace pelvanto
