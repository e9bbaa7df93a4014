// The body-state text of both programs.

#include "replay/world_state.h"

namespace pelvanto {

bool writeWorldState(std::FILE* out, const World& world) {
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const Body& b = *world.bodies[i];
        std::fprintf(out, "%zu %.17g %.17g %.17g %.17g %.17g %.17g\n", i, b.pos.x, b.pos.y, b.vel.x, b.vel.y,
                     b.force.x, b.force.y);
    }
    return std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace pelvanto
