/*
 * Measures vectors and scales them to unit length.
 */
#include <cmath>

#include "sim/world.h"

namespace pelvanto {

double Vector3::length() const { return std::sqrt(x * x + y * y + z * z); }

void Vector3::normalize() {
    // Taken once, since each division changes what length() reads.
    const double l = length();
    x /= l;
    y /= l;
    z /= l;
}

}  // namespace pelvanto
