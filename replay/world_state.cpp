// The body-state text of both programs.

#include "replay/world_state.h"

namespace pelvanto {

void captureWorldState(const World& world, WorldState& out) {
    out.resize(world.bodies.size());
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const Body& b = *world.bodies[i];
        out[i] = {b.pos.x, b.pos.y, b.vel.x, b.vel.y, b.force.x, b.force.y};
    }
}

bool writeWorldState(std::FILE* out, const WorldState& state) {
    for (std::size_t i = 0; i < state.size(); ++i) {
        const BodyState& b = state[i];
        std::fprintf(out, "%zu %.17g %.17g %.17g %.17g %.17g %.17g\n", i, b.x, b.y, b.vx, b.vy, b.fx, b.fy);
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

bool writeWorldState(std::FILE* out, const World& world) {
    WorldState state;
    captureWorldState(world, state);
    return writeWorldState(out, state);
}

}  // namespace pelvanto
