// The candidate lists of the contact grid: kept from one build over the next substeps while
// no body has moved more than its share of their margin, each body's state copied into its
// record of the build in place; the gathers over them are in contact_gather.cpp.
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
            if (reusesOfLists_ == 0) {
                listBackoff_ = std::min(std::max(4 * listBackoff_, 1u), listMaxBackoff);
                listSkips_ = listBackoff_;
            } else {
                listBackoff_ = 0;
            }
            takeNextCells();
            return false;
        }
    ++reused_;
    ++reusesOfLists_;
    return true;
}

}  // namespace pelvanto
