#pragma once
// The state of every body as text, one line a body: what pelvanto-sim prints after a run and
// what the desktop program writes on exit when asked, so the two can be compared byte for byte.

#include <cstdio>
#include <vector>

#include "sim/world.h"

namespace pelvanto {

// What the text holds of one body.
struct BodyState {
    double x, y, vx, vy, fx, fy;
};
using WorldState = std::vector<BodyState>;

// The bodies' state in World::bodies order, into `out` (reusing its room).
void captureWorldState(const World& world, WorldState& out);

// "INDEX x y vx vy fx fy" for each body in World::bodies order, reals as %.17g and every NaN
// as "nan", whatever its sign, so that every machine writes the same text. False when
// the stream reports a write error.
bool writeWorldState(std::FILE* out, const WorldState& state);
bool writeWorldState(std::FILE* out, const World& world);

}  // namespace pelvanto
