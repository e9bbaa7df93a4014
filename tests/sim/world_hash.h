#pragma once
// FNV-1a hashes of a World's state, bit for bit: equal hashes mean the same trajectories.

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "sim/world.h"

namespace pelvanto {

// Adds the eight bytes of `v`, lowest first.
inline void hashBits(std::uint64_t& h, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) h = (h ^ ((bits >> (8 * i)) & 0xFF)) * 1099511628211ull;
}

constexpr std::uint64_t hashStart = 1469598103934665603ull;

// Every body's x and y position and velocity: the golden trajectory's hash.
inline std::uint64_t motionHash(const World& w) {
    std::uint64_t h = hashStart;
    for (const Body* b : w.bodies)
        for (double v : {b->pos.x, b->pos.y, b->vel.x, b->vel.y}) hashBits(h, v);
    return h;
}

// Every component of every body's position, velocity and force.
inline std::uint64_t stateHash(const World& w) {
    std::uint64_t h = hashStart;
    for (const Body* b : w.bodies)
        for (double v : {b->pos.x, b->pos.y, b->pos.z, b->vel.x, b->vel.y, b->vel.z, b->force.x, b->force.y, b->force.z})
            hashBits(h, v);
    return h;
}

}  // namespace pelvanto
