// Ball gravity and damping, and the penalty contacts: every body against the four walls
// and against every other body. Penalties grow with the square of the overlap; frictions
// act on the velocity along the contact, whatever its depth.

#include <cmath>

#include "config/constants.h"
#include "sim/broad_phase.h"
#include "sim/world.h"

namespace pelvanto {

void applyBallForces(std::vector<Body>& balls) { applyBallForces(balls, 0, balls.size()); }

void applyBallForces(std::vector<Body>& balls, std::size_t first, std::size_t last) {
    const double g = constants._g;
    const double k = -constants._kV;
    for (std::size_t i = first; i < last; ++i) {
        Body& ball = balls[i];
        ball.force.y += -(g * ball.mass);
        ball.force.x += k * ball.vel.x;
        ball.force.y += k * ball.vel.y;
        ball.force.z += k * ball.vel.z;
    }
}

void applyWallContact(Body& b, const Box& box) { applyWallContact(contactStateOf(b), b.force, box); }

void applyWallContact(const ContactState& b, Vector3& force, const Box& box) {
    const double r = b.radius;
    const double k = constants._kVx * constants._kVx;
    const double kN = constants._kN;
    // Of the two walls of an axis the one at 0 is tested first; comparisons are strict.
    if (b.pos.x < r) {
        const double d = b.pos.x - r;
        force.x += kN * (d * d);
        force.y += -k * b.velY;
    } else if (b.pos.x > box.boxW - r) {
        const double d = (box.boxW - b.pos.x) - r;
        force.x += -kN * (d * d);
        force.y += -k * b.velY;
    }
    if (b.pos.y < r) {
        const double d = b.pos.y - r;
        force.y += kN * (d * d);
        force.x += -k * b.velX;
    } else if (b.pos.y > box.boxH - r) {
        const double d = (box.boxH - b.pos.y) - r;
        force.y += -kN * (d * d);
        force.x += -k * b.velX;
    }
}

namespace {

// The velocity's x and y as each record keeps them.
inline double velocityX(const Body& b) { return b.vel.x; }
inline double velocityY(const Body& b) { return b.vel.y; }
inline double velocityX(const ContactState& s) { return s.velX; }
inline double velocityY(const ContactState& s) { return s.velY; }

// The pair law on bodies or on their compact copies alike, so the all-pairs pass copies
// nothing and both give the same bits.
template <class State>
bool pairContact(const State& a, const State& b, PairContact& out) {
    const double s = a.radius + b.radius;
    const double ex = b.pos.x - a.pos.x;
    const double ey = b.pos.y - a.pos.y;
    // Squared distances in x and y: no square root for a pair that does not touch.
    if (!(s * s > ex * ex + ey * ey)) return false;
    const Vector3 D = {a.pos.x - b.pos.x, a.pos.y - b.pos.y, a.pos.z - b.pos.z};
    const double dist = std::sqrt(D.x * D.x + D.y * D.y + D.z * D.z);
    if (dist == 0) return false;
    const Vector3 n = {D.x / dist, D.y / dist, D.z / dist};

    const double p = dist - s;
    const double f = constants._kNB * (p * p);
    out.penalty = {f * n.x, f * n.y, f * n.z};

    // Tangent: the normal turned by +90 degrees in the x-y plane.
    const double tx = -n.y;
    const double ty = n.x;
    const double dvx = velocityX(b) - velocityX(a);
    const double dvy = velocityY(b) - velocityY(a);
    const double q = constants._kVx * constants._kVx * (tx * dvx + ty * dvy);
    out.frictionX = q * tx;
    out.frictionY = q * ty;
    return true;
}

}  // namespace

bool computePairContact(const ContactState& a, const ContactState& b, PairContact& out) {
    return pairContact(a, b, out);
}

bool computePairContact(const Body& a, const Body& b, PairContact& out) { return pairContact(a, b, out); }

void addPairContactToA(Vector3& force, const PairContact& c) {
    force.x += c.penalty.x;
    force.y += c.penalty.y;
    force.z += c.penalty.z;
    force.x += c.frictionX;
    force.y += c.frictionY;
}

void addPairContactToB(Vector3& force, const PairContact& c) {
    force.x -= c.penalty.x;
    force.y -= c.penalty.y;
    force.z -= c.penalty.z;
    force.x -= c.frictionX;
    force.y -= c.frictionY;
}

void applyPairContact(Body& a, Body& b) {
    PairContact c;
    if (!computePairContact(a, b, c)) return;
    // Each accumulator component gets the penalty, then the friction: the order of the sums.
    addPairContactToA(a.force, c);
    addPairContactToB(b.force, c);
}

void applyContactsAllPairs(const Box& box, const std::vector<Body*>& bodies) {
    // Pair order matters for the bits of every sum: body i's wall, then its pairs j > i.
    const std::size_t n = bodies.size();
    for (std::size_t i = 0; i < n; ++i) {
        Body& a = *bodies[i];
        applyWallContact(a, box);
        for (std::size_t j = i + 1; j < n; ++j) applyPairContact(a, *bodies[j]);
    }
}

void applyContacts(const Box& box, const std::vector<Body*>& bodies) {
    // Grown on the first large pass, then reused by every later one on this thread.
    thread_local ContactGrid grid;
    applyContacts(box, bodies, grid);
}

void applyContacts(const Box& box, const std::vector<Body*>& bodies, ContactGrid& grid) {
    if (bodies.size() < gridMinBodies || !grid.build(box, bodies)) {
        applyContactsAllPairs(box, bodies);
        return;
    }
    applyContactsGrid(box, bodies, grid);
}

}  // namespace pelvanto
