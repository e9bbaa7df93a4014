#pragma once
// The state of every body as text, one line a body: what pelvanto-sim prints after a run and
// what the desktop program writes on exit when asked, so the two can be compared byte for byte.

#include <cstdio>

#include "sim/world.h"

namespace pelvanto {

// "INDEX x y vx vy fx fy" for each body in World::bodies order, reals as %.17g. False when
// the stream reports a write error.
bool writeWorldState(std::FILE* out, const World& world);

}  // namespace pelvanto
