// The phases of a substep over the whole World, part by part, and the workspace they share.

#include "sim/step_phases.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#endif

namespace pelvanto {

void StepWorkspaceDeleter::operator()(StepWorkspace* workspace) const { delete workspace; }

int availableCores() {
#if defined(__linux__)
    // Affinity, not the machine's count: `taskset -c 0,1` gives 2.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int resolveStepThreads(int requested, std::size_t bodies) {
    if (requested > 0) return requested;
    const std::size_t wanted = std::max<std::size_t>(1, bodies / bodiesPerThread);
    return int(std::min<std::size_t>(wanted, std::size_t(availableCores())));
}

StepWorkspace& stepWorkspace(World& world) {
    StepWorkspace* current = world.workspace.get();
    if (current && current->requestedThreads == world.stepThreads && current->bodies == world.bodies.size())
        return *current;
    world.workspace.reset(new StepWorkspace);
    StepWorkspace& ws = *world.workspace;
    ws.requestedThreads = world.stepThreads;
    ws.bodies = world.bodies.size();
    const int threads = resolveStepThreads(world.stepThreads, world.bodies.size());
    if (threads > 1) {
        ws.pool = std::make_unique<StepPool>(threads);
        ws.parts = threads * int(StepPool::chunksPerThread);
    }
    ws.grid.reserveFor(world.bodies.size(), ws.parts);
    ws.scratch.assign(std::size_t(threads), std::vector<std::uint64_t>(world.bodies.size() + 1));
    if (ws.pool) ws.forces.resize(world.bodies.size());
    return ws;
}

void clearForces(World& world, int part, int parts) {
    // The nodes by chain, as the chain forces take them, so that a part clears what it adds to.
    const PartRange chains = partOf(world.chains.size(), part, parts);
    for (std::size_t c = chains.first; c < chains.last; ++c)
        for (Node& node : world.chains[c]) node.force = {};
    const PartRange balls = partOf(world.balls.size(), part, parts);
    for (std::size_t i = balls.first; i < balls.last; ++i) world.balls[i].force = {};
}

void applyAllChainForces(World& world, int part, int parts) {
    const PartRange chains = partOf(world.chains.size(), part, parts);
    for (std::size_t c = chains.first; c < chains.last; ++c)
        for (Node& node : world.chains[c]) applyChainForces(node);
}

void applyAllBallForces(World& world, int part, int parts) {
    const PartRange balls = partOf(world.balls.size(), part, parts);
    applyBallForces(world.balls, balls.first, balls.last);
}

void applyAllDragForces(World& world, int part, int parts) {
    // The same shares as the forces before, each body after its chain's forces or its own.
    const PartRange chains = partOf(world.chains.size(), part, parts);
    for (std::size_t c = chains.first; c < chains.last; ++c)
        for (Node& node : world.chains[c]) applyDragForce(node);
    const PartRange balls = partOf(world.balls.size(), part, parts);
    for (std::size_t i = balls.first; i < balls.last; ++i) applyDragForce(world.balls[i]);
}

void applyContactsAndMove(World& world, StepWorkspace& ws, const Box& box, int thread, int part) {
    std::uint64_t* scratch = ws.scratch[std::size_t(thread)].data();
    const ContactGrid& grid = ws.grid;
    const PartRange cells = partOf(grid.inGrid(), part, ws.parts);
    for (std::size_t p = cells.first; p < cells.last; ++p) {
        Body& body = *world.bodies[grid.bodyAt(std::uint32_t(p))];
        if (!ws.pool) {
            grid.gatherContacts(box, body, std::uint32_t(p), scratch);
            integrate(body);
            continue;
        }
        // The sum is formed on a copy and kept in cell order: bodies of one band lie all over
        // the list, and writing them from several threads would share their cache lines.
        Body sum = body;
        grid.gatherContacts(box, sum, std::uint32_t(p), scratch);
        ws.forces[p] = sum.force;
    }
    if (!ws.pool) moveBodies(world, ws, box, 0);
}

void moveBodies(World& world, StepWorkspace& ws, const Box& box, int part) {
    const ContactGrid& grid = ws.grid;
    const PartRange bodies = partOf(world.bodies.size(), part, ws.parts);
    for (std::size_t k = bodies.first; k < bodies.last; ++k) {
        Body& body = *world.bodies[k];
        if (!grid.isInGrid(std::uint32_t(k))) {
            // Outside the grid: walls only.
            applyWallContact(body, box);
        } else if (ws.pool) {
            body.force = ws.forces[grid.positionOf(std::uint32_t(k))];
        } else {
            continue;  // moved already
        }
        integrate(body);
    }
}

}  // namespace pelvanto
