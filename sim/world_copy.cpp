// Copies of a World's state into another World of the same make, for a caller that steps one
// copy on a thread of its own while it reads the other: the desktop window draws, records and
// writes the last whole tick while the next one is stepped.

#include <unordered_map>

#include "sim/world.h"

namespace pelvanto {

bool sameMake(const World& a, const World& b) {
    if (a.chains.size() != b.chains.size() || a.balls.size() != b.balls.size() || a.bodies.size() != b.bodies.size())
        return false;
    for (std::size_t c = 0; c < a.chains.size(); ++c) {
        if (a.chains[c].size() != b.chains[c].size()) return false;
        // Open or closed into a ring.
        const bool ringA = !a.chains[c].empty() && a.chains[c].front().link[0];
        const bool ringB = !b.chains[c].empty() && b.chains[c].front().link[0];
        if (ringA != ringB) return false;
    }
    return true;
}

void cloneWorld(const World& from, World& to) {
    to.chains = from.chains;
    to.balls = from.balls;
    // The copied links still point into `from`: each goes to the same place in `to`'s chain.
    for (std::size_t c = 0; c < from.chains.size(); ++c) {
        std::unordered_map<const Node*, Node*> same;
        auto t = to.chains[c].begin();
        for (const Node& n : from.chains[c]) same[&n] = &*t++;
        for (Node& n : to.chains[c])
            for (Node*& link : n.link)
                if (link) link = same.at(link);
    }
    to.bodies.clear();
    indexBodies(to);
    // Its buffers were sized for the bodies it had.
    to.workspace.reset();
    copyWorldState(from, to);
}

void copyWorldState(const World& from, World& to) {
    // Body's own assignment: a node's links stay those of its own chain.
    for (std::size_t i = 0; i < from.bodies.size(); ++i) *to.bodies[i] = *from.bodies[i];
    to.dragged = nullptr;
    if (from.dragged)
        for (std::size_t i = 0; i < from.bodies.size(); ++i)
            if (from.bodies[i] == from.dragged) to.dragged = to.bodies[i];
    to.boxH = from.boxH;
    to.boxW = from.boxW;
    to.stepThreads = from.stepThreads;
}

void copyWorldMotion(const World& from, World& to) {
    for (std::size_t i = 0; i < from.bodies.size(); ++i) {
        const Body& f = *from.bodies[i];
        Body& t = *to.bodies[i];
        t.vel = f.vel;
        t.pos = f.pos;
        t.force = f.force;
    }
}

}  // namespace pelvanto
