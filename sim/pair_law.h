#pragma once
// The contact laws of one body against a wall and against another body, inline: the contact
// pass evaluates them millions of times a tick, on whole bodies and on the grid's compact
// copies alike, which must give the same bits.

#include <cmath>

#include "sim/world.h"

namespace pelvanto {

// What a touching pair adds: a gets +penalty then +friction, b the same subtracted.
struct PairContact {
    Vector3 penalty;
    double frictionX = 0;
    double frictionY = 0;
};

// All that the contact laws read of a body.
struct ContactState {
    Vector3 pos;
    double velX = 0;
    double velY = 0;
    double radius = 0;
};

// The coefficients of the laws, read from the constants once per pass. friction is
// _kVx * _kVx, the factor the laws start their products with.
struct ContactLaw {
    double kN, kNB, friction;
};
ContactLaw contactLawOf();

inline double velocityX(const Body& b) { return b.vel.x; }
inline double velocityY(const Body& b) { return b.vel.y; }
inline double velocityX(const ContactState& s) { return s.velX; }
inline double velocityY(const ContactState& s) { return s.velY; }

// The pair law once its overlap test has passed, from D, a's place less b's, the sum s of the
// radii and b's velocity less a's (dvx, dvy); returns the centres' distance, 0 where they
// coincide and the pair adds nothing. The lanes of pair_lanes.cpp repeat these operations in
// this order, lane by lane.
inline double completePairContact(const Vector3& D, double s, double dvx, double dvy, const ContactLaw& law,
                                  PairContact& out) {
    const double dist = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
    if (dist == 0) return 0;
    const Vector3 n = {D.x / dist, D.y / dist, D.z / dist};

    const double p = dist - s;
    const double f = law.kNB * (p * p);
    out.penalty = {f * n.x, f * n.y, f * n.z};

    // Tangent: the normal turned by +90 degrees in the x-y plane.
    const double tx = -n.y;
    const double ty = n.x;
    const double q = law.friction * (tx * dvx + ty * dvy);
    out.frictionX = q * tx;
    out.frictionY = q * ty;
    return dist;
}

// The pair law without its writes; false when the pair adds nothing.
template <class State>
inline bool computePairContact(const State& a, const State& b, const ContactLaw& law, PairContact& out) {
    const double s = a.radius + b.radius;
    const double ex = b.pos.x - a.pos.x;
    const double ey = b.pos.y - a.pos.y;
    // Squared distances in x and y: no square root for a pair that does not touch.
    if (!(s * s > ex * ex + ey * ey)) return false;
    const Vector3 D = {a.pos.x - b.pos.x, a.pos.y - b.pos.y, a.pos.z - b.pos.z};
    return completePairContact(D, s, velocityX(b) - velocityX(a), velocityY(b) - velocityY(a), law, out) != 0;
}

// Each accumulator component gets the penalty, then the friction: the order of the sums.
inline void addPairContactToA(Vector3& force, const PairContact& c) {
    force.x += c.penalty.x;
    force.y += c.penalty.y;
    force.z += c.penalty.z;
    force.x += c.frictionX;
    force.y += c.frictionY;
}

inline void addPairContactToB(Vector3& force, const PairContact& c) {
    force.x -= c.penalty.x;
    force.y -= c.penalty.y;
    force.z -= c.penalty.z;
    force.x -= c.frictionX;
    force.y -= c.frictionY;
}

// The pair law's sums into both bodies.
inline void applyPairContact(Body& a, Body& b, const ContactLaw& law) {
    PairContact c;
    if (!computePairContact(a, b, law, c)) return;
    addPairContactToA(a.force, c);
    addPairContactToB(b.force, c);
}

// The wall law along one axis, position p in [0, size]: the push goes to `along`, the friction,
// from the velocity across the axis, to `across`. The wall at 0 is tested first; comparisons
// are strict.
inline void applyWallAxis(double p, double size, double r, double velocityAcross, const ContactLaw& law,
                          double& along, double& across) {
    if (p < r) {
        const double d = p - r;
        along += law.kN * (d * d);
        across += -law.friction * velocityAcross;
    } else if (p > size - r) {
        const double d = (size - p) - r;
        along += -law.kN * (d * d);
        across += -law.friction * velocityAcross;
    }
}

// The wall law, adding to `force`: the walls across x, then those across y.
template <class State>
inline void applyWallContact(const State& b, Vector3& force, const Box& box, const ContactLaw& law) {
    applyWallAxis(b.pos.x, box.boxW, b.radius, velocityY(b), law, force.x, force.y);
    applyWallAxis(b.pos.y, box.boxH, b.radius, velocityX(b), law, force.y, force.x);
}

}  // namespace pelvanto
