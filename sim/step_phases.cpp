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
        const std::size_t perThread = world.bodies.size() / (std::size_t(threads) * bodiesPerPart);
        ws.parts = threads * int(std::clamp<std::size_t>(perThread, 2, StepPool::chunksPerThread));
        ws.gatherShares = threads * int(StepPool::chunksPerThread);
    } else {
        ws.parts = int(std::max<std::size_t>(1, world.bodies.size() / bodiesPerSerialPart));
    }
    ws.useGrid = world.bodies.size() >= gridMinBodies;
    ws.grid.reserveFor(world.bodies.size(), ws.parts);
    ws.scratch.assign(std::size_t(threads), std::vector<std::uint64_t>(gatherScratchSize(world.bodies.size())));
    ws.chainFirstBody.assign(1, 0);
    for (const Chain& chain : world.chains) ws.chainFirstBody.push_back(ws.chainFirstBody.back() + chain.size());
    return ws;
}

namespace {

// A chain's forces but the contacts: every node is cleared before any link force of the chain
// adds to it, and the chain stays in the cache from one law to the next.
void prepareChain(Chain& chain) {
    for (Node& node : chain) node.force = {};
    for (Node& node : chain) applyChainForces(node);
    for (Node& node : chain) applyDragForce(node);
}

// A ball's forces but the contacts: each law reads and adds to the ball alone.
void prepareBall(std::vector<Body>& balls, std::size_t i) {
    balls[i].force = {};
    applyBallForces(balls, i, i + 1);
    applyDragForce(balls[i]);
}

}  // namespace

void prepareBodies(World& world, StepWorkspace& ws, int part) {
    const PartRange chains = partOf(world.chains.size(), part, ws.parts);
    for (std::size_t c = chains.first; c < chains.last; ++c) prepareChain(world.chains[c]);
    const PartRange balls = partOf(world.balls.size(), part, ws.parts);
    for (std::size_t i = balls.first; i < balls.last; ++i) prepareBall(world.balls, i);
    // The grid's copy of the part's bodies, taken while they are at hand.
    if (ws.useGrid) copyBodies(world, ws, ws.grid, part);
}

namespace {

// The bodies of a part, as the grid takes them: the nodes of its chains and its balls.
ContactGrid::PartRanges bodiesOfPart(const World& world, const StepWorkspace& ws, int part) {
    const PartRange chains = partOf(world.chains.size(), part, ws.parts);
    const PartRange balls = partOf(world.balls.size(), part, ws.parts);
    const std::size_t nodes = ws.chainFirstBody.back();
    ContactGrid::PartRanges r;
    r.first[0] = ws.chainFirstBody[chains.first];
    r.last[0] = ws.chainFirstBody[chains.last];
    r.first[1] = nodes + balls.first;
    r.last[1] = nodes + balls.last;
    r.ballsFirst = nodes;
    return r;
}

}  // namespace

void copyBodies(const World& world, const StepWorkspace& ws, ContactGrid& grid, int part) {
    grid.copyPart(world.bodies, part, bodiesOfPart(world, ws, part));
}

bool placeBodies(const World& world, StepWorkspace& ws, ContactGrid& grid, const Box& box) {
    if (!ws.useGrid) return false;
    // A body has moved too far for the candidate lists: copied again, for a build.
    if (!grid.keepLists()) forEachPart(ws, [&](int, int part) { copyBodies(world, ws, grid, part); });
    return grid.placeParts(box);
}

void moveBodies(World& world, StepWorkspace& ws, const Box& box, int part, bool prepareNext) {
    const ContactLaw law = contactLawOf();
    const auto move = [&](std::size_t i, Body& body) {
        ws.grid.applySum(i, body, box, law);
        integrate(body);
    };
    // Chain by chain, so that every node of a chain has moved before the next substep's link
    // forces read it; each body, or chain, prepared while it is still in the cache.
    const PartRange chains = partOf(world.chains.size(), part, ws.parts);
    for (std::size_t c = chains.first; c < chains.last; ++c) {
        std::size_t i = ws.chainFirstBody[c];
        for (Node& node : world.chains[c]) move(i++, node);
        if (prepareNext) prepareChain(world.chains[c]);
    }
    const PartRange balls = partOf(world.balls.size(), part, ws.parts);
    const std::size_t nodes = ws.chainFirstBody.back();
    for (std::size_t i = balls.first; i < balls.last; ++i) {
        move(nodes + i, world.balls[i]);
        if (prepareNext) prepareBall(world.balls, i);
    }
    if (prepareNext) copyBodies(world, ws, ws.grid, part);
}

}  // namespace pelvanto
