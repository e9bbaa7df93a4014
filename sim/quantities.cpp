// The quantities of a World at the end of a tick. Each stored energy is the potential of its
// force law as the laws are written: a push growing with the square of a deviation d stores
// k |d|^3 / 3, so that minus its derivative is the force the step applies.

#include "sim/quantities.h"

#include <cmath>

#include "config/constants.h"
#include "sim/blow_up.h"
#include "sim/pair_law.h"

namespace pelvanto {

namespace {

double cubeOver3(double d) {
    const double a = std::fabs(d);
    return a * a * a / 3;
}

// The link spring pushes with _kG (R0 - L) |R0 - L| along the link, each end from its own
// call: a link seen from both ends stores _kG |R0 - L|^3 / 3 once, half from each end.
double linkEnergy(const Node& P) {
    double sum = 0;
    for (const Node* n1 : P.link) {
        if (!n1 || !isFiniteBody(*n1)) continue;
        const double dx = P.pos.x - n1->pos.x;
        const double dy = P.pos.y - n1->pos.y;
        const double dz = P.pos.z - n1->pos.z;
        const double L = std::sqrt(dx * dx + dy * dy + dz * dz);
        sum += constants._kG * cubeOver3(constants._R0 - L) / 2;
    }
    return sum;
}

// The wall law along one axis, with the same tests in the same order: only the wall at 0
// acts on a body that overlaps both.
double wallAxisEnergy(double p, double size, double r, double kN) {
    if (p < r) return kN * cubeOver3(p - r);
    if (p > size - r) return kN * cubeOver3((size - p) - r);
    return 0;
}

}  // namespace

void findTouchingPairs(const World& world, QuantityScratch& scratch) {
    const std::vector<Body*>& bodies = world.bodies;
    const std::size_t n = bodies.size();
    scratch.pairs.clear();
    const Box box{world.boxH, world.boxW};
    if (n >= gridMinBodies && scratch.grid.build(box, bodies)) {
        scratch.touching.resize(n);
        scratch.keys.resize(gatherScratchSize(n));
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t m =
                scratch.grid.findTouching(std::uint32_t(i), true, scratch.touching.data(), scratch.keys.data());
            for (std::size_t t = 0; t < m; ++t) scratch.pairs.push_back({std::uint32_t(i), scratch.touching[t]});
        }
        return;
    }
    // Few bodies, or a radius no grid can hold: the overlap test of the pair law on every pair.
    for (std::size_t i = 0; i < n; ++i) {
        const Body& a = *bodies[i];
        for (std::size_t j = i + 1; j < n; ++j) {
            const Body& b = *bodies[j];
            const double s = a.radius + b.radius;
            const double ex = b.pos.x - a.pos.x;
            const double ey = b.pos.y - a.pos.y;
            if (s * s > ex * ex + ey * ey) scratch.pairs.push_back({std::uint32_t(i), std::uint32_t(j)});
        }
    }
}

Quantities measureQuantities(const World& world, QuantityScratch& scratch) {
    Quantities q;
    const double g = constants._g;
    const double kN = constants._kN;
    double mass = 0;
    for (const Body* body : world.bodies) {
        const Body& b = *body;
        if (!isFiniteBody(b)) {
            ++q.nonFinite;
            continue;
        }
        const double speed2 = b.vel.x * b.vel.x + b.vel.y * b.vel.y;
        q.kinetic += b.mass * speed2 / 2;
        q.gravity += b.mass * g * b.pos.y;
        q.momentumX += b.mass * b.vel.x;
        q.momentumY += b.mass * b.vel.y;
        q.centreX += b.mass * b.pos.x;
        q.centreY += b.mass * b.pos.y;
        mass += b.mass;
        q.largestSpeed = std::fmax(q.largestSpeed, std::sqrt(speed2));
        q.contacts += wallAxisEnergy(b.pos.x, world.boxW, b.radius, kN) + wallAxisEnergy(b.pos.y, world.boxH, b.radius, kN);
    }
    if (mass != 0) {
        q.centreX /= mass;
        q.centreY /= mass;
    }
    for (const Chain& chain : world.chains)
        for (const Node& node : chain)
            if (isFiniteBody(node)) q.links += linkEnergy(node);

    // The pair penalty pushes with _kNB (dist - s)^2 along the line of centres.
    findTouchingPairs(world, scratch);
    for (const QuantityScratch::Pair& p : scratch.pairs) {
        const Body& a = *world.bodies[p.a];
        const Body& b = *world.bodies[p.b];
        if (!isFiniteBody(a) || !isFiniteBody(b)) continue;
        const double dx = a.pos.x - b.pos.x;
        const double dy = a.pos.y - b.pos.y;
        const double dz = a.pos.z - b.pos.z;
        const double dist = std::sqrt(dx * dx + dy * dy + dz * dz);
        q.contacts += constants._kNB * cubeOver3(dist - (a.radius + b.radius));
    }
    return q;
}

double energyBalance(const Quantities& q, const WorkDone& work) {
    return q.kinetic + q.gravity + q.links + q.contacts + work.dissipated - work.mouse - work.bending;
}

}  // namespace pelvanto
