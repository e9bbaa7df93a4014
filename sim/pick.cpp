// Picking a body under a point: the chains' nodes first, then the balls.

#include "sim/pick.h"

namespace pelvanto {

namespace {

// Raises r to each body's radius before testing it, and never lowers it within one search.
bool underPoint(const Body& body, const Vector3& p, double& r) {
    if (r < body.radius) r = body.radius;
    const double dx = body.pos.x - p.x;
    const double dy = body.pos.y - p.y;
    return dx * dx + dy * dy < r * r;
}

}  // namespace

Body* pickNode(Chain& chain, const Vector3& point, double radius) {
    for (Node& node : chain)
        if (underPoint(node, point, radius)) return &node;
    return nullptr;
}

Body* pickBall(std::vector<Body>& balls, const Vector3& point, double radius) {
    for (Body& ball : balls)
        if (underPoint(ball, point, radius)) return &ball;
    return nullptr;
}

Body* pickBody(World& world, const Vector3& point) {
    for (Chain& chain : world.chains)
        if (Body* picked = pickNode(chain, point, pickRadius)) return picked;
    return pickBall(world.balls, point, pickRadius);
}

}  // namespace pelvanto
