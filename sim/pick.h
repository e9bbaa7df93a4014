#pragma once
// Picking the body under a point of the box, as a press of the mouse or a finger does: the
// same search for the desktop window and the web page, so that both take the same body.

#include <vector>

#include "sim/world.h"

namespace pelvanto {

// Every search starts with this radius, in box pixels.
constexpr double pickRadius = 10;

// The first node of the chain, in chain order, whose centre is nearer than r to the point;
// r is first raised to the radius of each node tested when that is larger. nullptr if none.
Body* pickNode(Chain& chain, const Vector3& point, double radius);
// The same over the balls in vector order.
Body* pickBall(std::vector<Body>& balls, const Vector3& point, double radius);
// The chains in order, then the balls, each searched from pickRadius; nullptr if none.
Body* pickBody(World& world, const Vector3& point);

}  // namespace pelvanto
