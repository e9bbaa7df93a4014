#pragma once
// The worlds of the benchmarks, each given as the lines of a consts.ini, and how they are made.

#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "config/constants.h"
#include "sim/world.h"

namespace pelvanto {

// Ticks run before any measurement, on every thread of the machine: the start square, where
// every body overlaps every other, has burst by then.
constexpr int warmUpTicks = 10;

struct BenchWorld {
    const char* name;
    const char* ini;  // what consts.ini holds for it; empty for the defaults
    int warmTicks = warmUpTicks;
};

inline const BenchWorld benchWorlds[] = {
    {"default", ""},
    {"chains1000", "_W 2000 _H 1500 _cnt_pel 50 _cnt_nodes 20"},
    {"chains2000", "_W 4000 _H 3000 _cnt_pel 40 _cnt_nodes 50"},
    {"balls5000", "_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 5000 _RB 6"},
    {"balls10000", "_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 10000 _RB 6"},
    // The same balls a few seconds later, settled into a pile along the floor, each touching
    // about seven others: what the window shows for most of a run.
    {"balls10000pile", "_W 4000 _H 3000 _cnt_pel 0 _cnt_balls 10000 _RB 6", 300},
    {"balls50000", "_W 9000 _H 6700 _cnt_pel 0 _cnt_balls 50000 _RB 6"},
    {"balls50000pile", "_W 9000 _H 6700 _cnt_pel 0 _cnt_balls 50000 _RB 6", 400},
    {"balls100000", "_W 12000 _H 9000 _cnt_pel 0 _cnt_balls 100000 _RB 6"},
};

// The bench world of that name; it must be one of benchWorlds.
inline const BenchWorld& benchWorldNamed(const std::string& name) {
    for (const BenchWorld& w : benchWorlds)
        if (name == w.name) return w;
    return benchWorlds[0];
}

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

// The world `w` stepped through its warm-up ticks, warmed up once per process and then copied
// body by body: the first ticks of a big world take seconds, and every run starts from the
// same state.
inline std::unique_ptr<World> makeWarmBenchWorld(const BenchWorld& w) {
    static std::map<std::string, std::unique_ptr<World>> warm;
    std::unique_ptr<World>& source = warm[w.name];
    if (!source) source = makeBenchWorld(w.ini, w.warmTicks);
    setBenchConstants(w.ini);
    auto world = std::make_unique<World>();
    world->build(1);
    for (std::size_t i = 0; i < world->bodies.size(); ++i) {
        world->bodies[i]->pos = source->bodies[i]->pos;
        world->bodies[i]->vel = source->bodies[i]->vel;
    }
    return world;
}

}  // namespace pelvanto
