// The blow-up check: a pass over the bodies that stops at the first one not finite, so that it
// costs a tick almost nothing next to the 30 substeps before it.

#include "sim/blow_up.h"

#include <cmath>
#include <cstdio>

#include "config/constants.h"

namespace pelvanto {

bool isFiniteBody(const Body& b) {
    return std::isfinite(b.pos.x) && std::isfinite(b.pos.y) && std::isfinite(b.pos.z) && std::isfinite(b.vel.x) &&
           std::isfinite(b.vel.y) && std::isfinite(b.vel.z);
}

std::string checkBlowUp(BlowUpWatch& watch, const World& world) {
    ++watch.ticks;
    if (watch.noticed) return std::string();
    std::size_t first = 0;
    while (first < world.bodies.size() && isFiniteBody(*world.bodies[first])) ++first;
    if (first == world.bodies.size()) return std::string();
    watch.noticed = true;
    std::size_t broken = 0;
    for (std::size_t i = first; i < world.bodies.size(); ++i) broken += isFiniteBody(*world.bodies[i]) ? 0 : 1;

    char dt[32];
    char defaultDt[32];
    char radius[32];
    std::snprintf(dt, sizeof dt, "%g", constants._dt);
    std::snprintf(defaultDt, sizeof defaultDt, "%g", Constants{}._dt);
    std::snprintf(radius, sizeof radius, "%g", constants._RB);
    const std::string tooLarge = std::string("_dt ") + dt + " is too large for the stiffness (the default is " + defaultDt + ")";
    const std::string tooDeep =
        std::string("the bodies start too deep in each other (all in one 20 x 20 square, _RB ") + radius + ")";
    // A time step above the default is the likelier cause; at the default, the start.
    const bool startFirst = !(constants._dt > Constants{}._dt);
    return "the world blew up at tick " + std::to_string(watch.ticks) + ": " + std::to_string(broken) + " of " +
           std::to_string(world.bodies.size()) + " bodies are no longer finite; likely " +
           (startFirst ? tooDeep + ", or " + tooLarge : tooLarge + ", or " + tooDeep) +
           "; the run goes on as the physics makes it";
}

}  // namespace pelvanto
