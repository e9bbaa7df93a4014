#pragma once
// Builds worlds from given constants and a seed, and puts the constants back afterwards.

#include <gtest/gtest.h>

#include <memory>

#include "config/constants.h"
#include "sim/world.h"

namespace pelvanto {

class WorldTest : public ::testing::Test {
protected:
    void TearDown() override { constants = Constants{}; }

    // A World built from the current constants.
    std::unique_ptr<World> build(std::uint32_t seed = 1) {
        auto world = std::make_unique<World>();
        world->build(seed);
        return world;
    }
};

// A free node at a given place, at rest, with no links.
inline Node nodeAt(double x, double y) {
    Node n;
    n.pos = {x, y, 0};
    return n;
}

// The same with a given radius.
inline Node nodeAt(double x, double y, double radius) {
    Node n = nodeAt(x, y);
    n.radius = radius;
    return n;
}

// A ball of the default size at a given place, at rest.
inline Body ballAt(double x, double y, double radius = 15, double mass = 50) {
    Body b;
    b.pos = {x, y, 0};
    b.radius = radius;
    b.mass = mass;
    return b;
}

}  // namespace pelvanto
