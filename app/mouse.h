#pragma once
// Picking a body under the mouse; the drag handlers themselves are CMainDlg's.

#include <vector>

#include "sim/world.h"

namespace pelvanto {

// A mouse position in client coordinates, y downwards; signed, since a captured mouse can
// lie outside the client area.
struct Point {
    int x = 0;
    int y = 0;
};

// Every search starts with this radius, in box pixels.
constexpr double pickRadius = 10;

// The box point under a client position: (x - shiftX, clientHeight - y - shiftY), divided by
// the view's scale (window pixels per box pixel); shiftX and shiftY are where the view puts
// box point (0, 0), in window pixels from the lower-left corner.
Vector3 boxPoint(int clientHeight, Point point, double scale = 1.0, double shiftX = 0, double shiftY = 0);

// The first node of the chain, in chain order, whose centre is nearer than r to the point;
// r is first raised to the radius of each node tested when that is larger. nullptr if none.
Body* pickNode(Chain& chain, const Vector3& point, double radius);
// The same over the balls in vector order.
Body* pickBall(std::vector<Body>& balls, const Vector3& point, double radius);
// The body a press at `point` takes: the first chain in order that has a node under it, each
// chain searched from pickRadius, and only then the balls; nullptr if none.
Body* pickBody(World& world, const Vector3& point);

}  // namespace pelvanto
