// Any constants the programs accept: the World they build, stepped a few ticks on 1 or 2
// threads with a dragged body, is bit for bit the World of the plain all-pairs substep.
//
// Input: 4 control bytes (threads, dragged body, target x and y), then a constants file.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "config/constants.h"
#include "sim/blow_up.h"
#include "sim/world.h"

using namespace pelvanto;

namespace {

// Small enough that the all-pairs reference keeps the fuzzer quick.
constexpr std::int64_t maxFuzzBodies = 100;
constexpr int ticks = 3;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameBits(const Vector3& a, const Vector3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

void drag(World& w, std::size_t index, double x, double y) {
    Body* body = w.bodies[index];
    w.dragged = body;
    body->dragged = true;
    body->target = {x, y, 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    constants = Constants{};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 4, size - 4));
    readConstants(in, constants);
    // What both programs refuse, and what is too slow to compare against all pairs.
    if (!worldSizeError(constants).empty() || bodyCount(constants) > maxFuzzBodies) return 0;

    World stepped;
    stepped.build(7);
    // More threads than two spin too long on a small machine for the fuzzer to get far.
    stepped.setStepThreads(1 + data[0] % 2);
    World reference;
    reference.build(7);
    if (!stepped.bodies.empty() && data[1] != 255) {
        // Targets from far outside the box to far beyond it.
        const double x = (data[2] - 64) * 20.0;
        const double y = (data[3] - 64) * 20.0;
        drag(stepped, data[1] % stepped.bodies.size(), x, y);
        drag(reference, data[1] % reference.bodies.size(), x, y);
    }
    BlowUpWatch watch;
    for (int t = 0; t < ticks; ++t) {
        stepped.step();
        for (int s = 0; s < substepsPerTick; ++s) runSubstepAllPairs(reference);
        checkBlowUp(watch, stepped);
    }
    for (std::size_t i = 0; i < stepped.bodies.size(); ++i) {
        const Body& a = *stepped.bodies[i];
        const Body& b = *reference.bodies[i];
        if (!sameBits(a.pos, b.pos) || !sameBits(a.vel, b.vel) || !sameBits(a.force, b.force)) std::abort();
    }
    return 0;
}
