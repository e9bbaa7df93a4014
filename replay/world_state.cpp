// The body-state text of both programs.

#include "replay/world_state.h"

#include <cmath>

namespace pelvanto {

void captureWorldState(const World& world, WorldState& out) {
    out.resize(world.bodies.size());
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const Body& b = *world.bodies[i];
        out[i] = {b.pos.x, b.pos.y, b.vel.x, b.vel.y, b.force.x, b.force.y};
    }
}

namespace {

// A real of the state: %.17g, and every NaN as "nan". Which NaN an invalid operation makes
// (its sign and payload) is the CPU's choice, not IEEE's: x86 makes a negative one, which
// printf writes "-nan", where WebAssembly may make a positive one.
void putReal(std::FILE* out, double v) {
    if (std::isnan(v))
        std::fputs(" nan", out);
    else
        std::fprintf(out, " %.17g", v);
}

}  // namespace

bool writeWorldState(std::FILE* out, const WorldState& state) {
    for (std::size_t i = 0; i < state.size(); ++i) {
        const BodyState& b = state[i];
        std::fprintf(out, "%zu", i);
        for (double v : {b.x, b.y, b.vx, b.vy, b.fx, b.fy}) putReal(out, v);
        std::fputc('\n', out);
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

bool writeWorldState(std::FILE* out, const World& world) {
    WorldState state;
    captureWorldState(world, state);
    return writeWorldState(out, state);
}

}  // namespace pelvanto
