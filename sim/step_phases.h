#pragma once
// The phases of a substep over a whole World, part by part, and the workspace that they keep
// from one substep to the next: the contact grid, the worker threads and their candidate
// buffers. The workspace is made on the first step of a World, sized for its bodies, and then
// reused, so a step allocates nothing.
//
// On one thread a World's step runs each phase on the calling thread, a big World's part by
// part, so that a part stays in the core's cache from its motion to its copy into the grid.
// On more it runs in parts, a few for each of its threads, which the threads claim as they
// come free: part p takes the p-th share of the chains and of the balls, and, in the grid's
// sort, the p-th band of rows; the gather goes in many more shares of the grid's records.
// Chain forces stay within one chain (the bending reaction included) and each body gathers
// its own contacts, so no two parts ever write the same accumulator and every sum is formed
// in the same order as on one thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/broad_phase.h"
#include "sim/step_pool.h"
#include "sim/world.h"

namespace pelvanto {

// Unless a count is set, a step takes one thread for each this many bodies, up to the cores it
// may run on: fewer bodies a thread cost more in waiting than they save (measured in bench/).
constexpr std::size_t bodiesPerThread = 100;
// On threads, between 2 and StepPool::chunksPerThread parts a thread, as many as keep about
// this many bodies a part: more parts even out the loops of a big world, but each costs a claim
// and, as a band of the grid, the records at its edges (measured in bench/: 4 parts a thread
// against 2 take 50,000 balls on 15 threads from about 23 to 19 ms and 8 are slower again,
// while 50 chains of 20 nodes are about 10 % slower with 4).
constexpr std::size_t bodiesPerPart = 150;
// On one thread, parts of at least this many bodies, whose records and grid copies fit in a
// core's 1 MiB cache (measured in bench/: 50,000 balls in flight 5 to 16 % faster, 10,000 in
// flight and settled the same within 2 %; a simulated 1 MiB cache misses over a third less).
constexpr std::size_t bodiesPerSerialPart = 2048;

struct StepWorkspace {
    // What it was made for; a World that asks for another thread count gets a new one.
    int requestedThreads = 0;
    std::size_t bodies = 0;
    int parts = 1;  // of every phase; on threads, 2 to StepPool::chunksPerThread for each
    // Of the gather, whose records cost as many partners as they have: many more than the parts
    // on threads, so that the crowded middle of a pile does not hold up a loop's end.
    int gatherShares = 1;
    // At least gridMinBodies bodies: the contacts go through the grid, unless a radius is
    // wider than any grid holds.
    bool useGrid = false;
    ContactGrid grid;
    std::unique_ptr<StepPool> pool;  // null: everything runs on the calling thread
    std::vector<std::vector<std::uint64_t>> scratch;  // candidate buffer of each thread
    std::vector<std::size_t> chainFirstBody;  // index of each chain's first node; then the node count
};

// The cores this process may run on (its affinity), at least 1.
int availableCores();

// The threads a step of a World of `bodies` bodies uses when `requested` are asked for.
int resolveStepThreads(int requested, std::size_t bodies);

// The World's workspace, made or remade for its current thread request.
StepWorkspace& stepWorkspace(World& world);

// Runs f(thread, k) for every k below `count`, shared among the threads as they come free,
// and returns when all are done.
template <typename F>
void forEachOf(StepWorkspace& ws, int count, F f) {
    if (!ws.pool) {
        for (int k = 0; k < count; ++k) f(0, k);
        return;
    }
    auto body = [&](int thread, std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) f(thread, int(k));
    };
    ws.pool->forEachPart(std::size_t(count), body);
}

// Runs f(thread, part) for every part.
template <typename F>
void forEachPart(StepWorkspace& ws, F f) {
    forEachOf(ws, ws.parts, f);
}

// The phases of a substep that the grid does not run, each over one part, and the placing
// of a grid built in the step's parts (also that of the work tally).
//
// Every body of the part cleared and given the contributions of the serial loop, in its
// order: gravity and link or damping forces, then the mouse spring; then, with useGrid,
// copied into the grid while it is at hand.
void prepareBodies(World& world, StepWorkspace& ws, int part);
// Part `part` of the world's bodies copied into `grid`, as the step's parts split them.
void copyBodies(const World& world, const StepWorkspace& ws, ContactGrid& grid, int part);
// After every part's copy: keeps the grid's lists or copies every part again for a build,
// then places the parts. False without useGrid or where no grid can hold the bodies: then the
// all-pairs pass.
bool placeBodies(const World& world, StepWorkspace& ws, ContactGrid& grid, const Box& box);
// Each body of the part given its contact sum, then moved: semi-implicit Euler. With
// `prepareNext`, each is then prepared for the next substep as prepareBodies does, after a
// beginBuild of the grid for it: the contact sums of this one are all taken by then, and what
// a body's forces read (itself, its chain's nodes and the mouse's target) has moved.
void moveBodies(World& world, StepWorkspace& ws, const Box& box, int part, bool prepareNext);

}  // namespace pelvanto
