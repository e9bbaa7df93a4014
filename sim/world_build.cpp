#include <ctime>

#include "config/constants.h"
#include "sim/random.h"
#include "sim/world.h"

namespace pelvanto {

Body::Body() {
    // Two draws per body, y first: the start square is 100..120 by 200..220.
    const int r1 = nextRandom();
    const int r2 = nextRandom();
    pos.y = 200 + double(r1) * 20 / randomMax;
    pos.x = 100 + double(r2) * 20 / randomMax;
}

Node::Node() {
    mass = constants.nodeMass;
    radius = constants._R0 / 2.5;
}

Node* insertNode(Chain& chain, const Node& node) {
    // The new node goes directly after the first one.
    auto place = chain.empty() ? chain.end() : std::next(chain.begin());
    Node& n = *chain.insert(place, node);
    if (chain.size() > 2) {
        Node& p = chain.front();
        Node& s = *std::next(chain.begin(), 2);
        n.link[0] = &p;
        n.link[1] = &s;
        p.link[1] = &n;
        s.link[0] = &n;
    }
    return &n;
}

void buildChain(Chain& chain, int count, bool ring) {
    Node* a = insertNode(chain, Node());
    Node* b = insertNode(chain, Node());
    // The ring's closing links are set before the inner nodes and never overwritten.
    if (ring) {
        a->link[0] = a->link[1] = b;
        b->link[0] = b->link[1] = a;
    }
    // Counted up to `count` rather than down from count - 2, which overflows for the lowest int.
    for (int i = 2; i < count; ++i) insertNode(chain, Node());
}

void createBalls(std::vector<Body>& balls, int count) {
    const double mass = ballMass(constants);
    for (int i = 0; i < count; ++i) {
        Body ball;
        ball.mass = mass;
        ball.radius = constants._RB;
        balls.push_back(ball);
    }
}

void indexBodies(World& world) {
    for (Chain& chain : world.chains)
        for (Node& node : chain) world.bodies.push_back(&node);
    for (Body& ball : world.balls) world.bodies.push_back(&ball);
}

void World::build() { build(static_cast<std::uint32_t>(std::time(nullptr))); }

void World::build(std::uint32_t seed) {
    seedRandom(seed);
    boxH = constants._H;
    boxW = constants._W;
    const int chainCount = constants._cnt_pel > 0 ? constants._cnt_pel : 0;
    const int nodeCount = constants._cnt_nodes;
    const bool ring = constants._pel_circle != 0;
    // The final size first: chains are filled in place and never move afterwards.
    chains.resize(chainCount);
    for (Chain& chain : chains) buildChain(chain, nodeCount, ring);
    if (constants._cnt_balls > 0) balls.reserve(constants._cnt_balls);
    createBalls(balls, constants._cnt_balls);
    bodies.reserve(balls.size() + chains.size() * (nodeCount > 2 ? nodeCount : 2));
    indexBodies(*this);
}

}  // namespace pelvanto
