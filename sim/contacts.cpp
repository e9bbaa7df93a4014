// Ball gravity and damping, and the penalty contacts: every body against the four walls
// and against every other body. Penalties grow with the square of the overlap; frictions
// act on the velocity along the contact, whatever its depth.

#include <cmath>

#include "config/constants.h"
#include "sim/pair_law.h"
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

ContactLaw contactLawOf() { return {constants._kN, constants._kNB, constants._kVx * constants._kVx}; }

void applyWallContact(Body& b, const Box& box) { applyWallContact(b, b.force, box, contactLawOf()); }

void applyPairContact(Body& a, Body& b) { applyPairContact(a, b, contactLawOf()); }

void applyContactsAllPairs(const Box& box, const std::vector<Body*>& bodies) {
    // Pair order matters for the bits of every sum: body i's wall, then its pairs j > i.
    const std::size_t n = bodies.size();
    const ContactLaw law = contactLawOf();
    for (std::size_t i = 0; i < n; ++i) {
        Body& a = *bodies[i];
        applyWallContact(a, a.force, box, law);
        for (std::size_t j = i + 1; j < n; ++j) applyPairContact(a, *bodies[j], law);
    }
}

}  // namespace pelvanto
