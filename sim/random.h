#pragma once
// The process-wide 15-bit generator that places bodies at their start points.

#include <cstdint>

namespace pelvanto {

// The largest value nextRandom returns.
constexpr int randomMax = 32767;

// Sets the generator's state to `seed`.
void seedRandom(std::uint32_t seed);

// The next value, 0 to 32767: a linear congruence whose bits 16 to 30 are the result.
int nextRandom();

}  // namespace pelvanto
