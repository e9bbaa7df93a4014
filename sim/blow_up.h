#pragma once
// Notices the tick at which a World blows up: a body's position or velocity is no longer a
// finite number. Both programs check after every tick and say so once; the state is left as
// the physics made it.

#include <cstdint>
#include <string>

#include "sim/world.h"

namespace pelvanto {

struct BlowUpWatch {
    std::uint64_t ticks = 0;  // ticks seen so far
    bool noticed = false;     // the notice has been given; no later tick is checked
};

// Position and velocity are finite numbers.
bool isFiniteBody(const Body& b);

// Call after every tick of `world`. Returns the one-line notice the first time a body is not
// finite (the tick, how many bodies, the likely cause), and an empty string otherwise.
std::string checkBlowUp(BlowUpWatch& watch, const World& world);

}  // namespace pelvanto
