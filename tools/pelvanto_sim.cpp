// pelvanto-sim: builds a World from the constants, runs ticks without a window and prints
// every body's state, for scripting, regression checks and benchmarks.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/constants.h"
#include "sim/world.h"
#include "tools/sim_options.h"

using namespace pelvanto;

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "pelvanto-sim: %s\n%s", message.c_str(), simUsage());
    return 2;
}

void printConstants() {
    for (const ConstantKey& key : constantKeys())
        std::printf("%s %s\n", key.name, formatConstant(constants, key).c_str());
}

void printBodies(const World& world) {
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const Body& b = *world.bodies[i];
        std::printf("%zu %.17g %.17g %.17g %.17g %.17g %.17g\n", i, b.pos.x, b.pos.y, b.vel.x, b.vel.y,
                    b.force.x, b.force.y);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) return usageError(error);
    if (options->help) {
        std::fputs(simUsage(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("pelvanto-sim " PELVANTO_VERSION);
        return 0;
    }

    if (options->configPath) {
        if (!loadConstants(*options->configPath)) {
            std::fprintf(stderr, "pelvanto-sim: cannot open --config %s: %s; stopping\n",
                         options->configPath->c_str(), std::strerror(errno));
            return 2;
        }
    } else {
        loadConstants();
    }
    for (const std::string& w : constantWarnings(constants)) std::fprintf(stderr, "%s\n", w.c_str());
    if (options->printConstants) {
        printConstants();
        return 0;
    }
    const std::string sizeError = worldSizeError(constants);
    if (!sizeError.empty()) {
        std::fprintf(stderr, "%s\n", sizeError.c_str());
        return 1;
    }

    World world;
    world.build(options->seed);
    world.setStepThreads(options->threads);
    if (options->drag) {
        const DragRequest& d = *options->drag;
        if (d.index >= world.bodies.size())
            return usageError("--drag index " + std::to_string(d.index) + " is out of range; the world has " +
                              std::to_string(world.bodies.size()) + " bodies");
        // Exactly what a mouse press on that body sets.
        Body* body = world.bodies[d.index];
        world.dragged = body;
        body->dragged = true;
        body->target = {d.x, d.y, 0};
    }
    for (std::uint64_t t = 0; t < options->ticks; ++t) world.step();
    printBodies(world);
    return 0;
}
