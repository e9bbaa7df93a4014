#pragma once
// The worlds of the benchmarks, each given as the lines of a consts.ini, and how they are made.

#include <memory>
#include <sstream>
#include <string>

#include "config/constants.h"
#include "sim/world.h"

namespace pelvanto {

struct BenchWorld {
    const char* name;
    const char* ini;  // what consts.ini holds for it; empty for the defaults
};

inline const BenchWorld benchWorlds[] = {
    {"default", ""},
    {"chains1000", "_W 2000 _H 1500 _cnt_pel 50 _cnt_nodes 20"},
    {"chains2000", "_W 4000 _H 3000 _cnt_pel 40 _cnt_nodes 50"},
    {"balls5000", "_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 5000 _RB 6"},
    {"balls10000", "_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 10000 _RB 6"},
};

// Ticks run before any measurement, on every thread of the machine: the start square, where
// every body overlaps every other, has burst by then.
constexpr int warmUpTicks = 10;

inline void setBenchConstants(const char* ini) {
    constants = Constants{};
    std::istringstream in(ini);
    readConstants(in, constants);
}

// A World built from `ini` with seed 1 and stepped through the warm-up ticks.
inline std::unique_ptr<World> makeBenchWorld(const char* ini, int ticks = warmUpTicks) {
    setBenchConstants(ini);
    auto world = std::make_unique<World>();
    world->build(1);
    for (int t = 0; t < ticks; ++t) world->step();
    return world;
}

}  // namespace pelvanto
