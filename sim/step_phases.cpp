// The phases of a substep over the whole World. On one thread each phase is the plain loop in
// body order. On several, each thread takes one part of the bodies, chains or balls: clearing,
// drag and motion touch one body each, chain forces stay within one chain (the bending
// reaction included), and each body gathers its own contacts in the order of the serial pass,
// so no two threads ever write the same accumulator and every sum is formed in the same order
// as on one thread.

#include "sim/step_phases.h"

#include <algorithm>
#include <thread>

namespace pelvanto {

namespace {

// Runs body(thread, first, last) over [0, count): one part per thread on the pool, the same
// part on the same thread every time, or all of it at once.
template <typename F>
void forParts(StepWorkspace& ws, std::size_t count, F body) {
    if (ws.pool) {
        ws.pool->forEachPart(count, body);
    } else if (count > 0) {
        body(0, 0, count);
    }
}

template <typename F>
void forEachBody(World& world, StepWorkspace& ws, F f) {
    forParts(ws, world.bodies.size(), [&](int, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) f(*world.bodies[i]);
    });
}

}  // namespace

void StepWorkspaceDeleter::operator()(StepWorkspace* workspace) const { delete workspace; }

int resolveStepThreads(int requested, std::size_t bodies) {
    if (requested > 0) return requested;
    const unsigned hardware = std::thread::hardware_concurrency();
    if (bodies < parallelMinBodies || hardware < parallelMinThreads) return 1;
    return int(hardware);
}

StepWorkspace& stepWorkspace(World& world) {
    StepWorkspace* current = world.workspace.get();
    if (current && current->requestedThreads == world.stepThreads && current->bodies == world.bodies.size())
        return *current;
    world.workspace.reset(new StepWorkspace);
    StepWorkspace& ws = *world.workspace;
    ws.requestedThreads = world.stepThreads;
    ws.bodies = world.bodies.size();
    ws.draggedBodies.reserve(world.bodies.size());
    const int threads = resolveStepThreads(world.stepThreads, world.bodies.size());
    if (threads > 1) {
        ws.pool = std::make_unique<StepPool>(threads);
        ws.scratch.assign(std::size_t(threads), std::vector<std::uint32_t>(world.bodies.size()));
    }
    return ws;
}

void clearForces(World& world, StepWorkspace& ws) {
    forEachBody(world, ws, [](Body& b) { b.force = {}; });
}

void applyAllChainForces(World& world, StepWorkspace& ws) {
    forParts(ws, world.chains.size(), [&](int, std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c)
            for (Node& node : world.chains[c]) applyChainForces(node);
    });
}

void applyAllBallForces(World& world, StepWorkspace& ws) {
    forParts(ws, world.balls.size(), [&](int, std::size_t first, std::size_t last) {
        applyBallForces(world.balls, first, last);
    });
}

DraggedBodiesListed::DraggedBodiesListed(World& world, StepWorkspace& ws) : ws_(ws) {
    ws.draggedBodies.clear();
    for (Body* b : world.bodies)
        if (b->dragged) ws.draggedBodies.push_back(b);
    ws.draggedListed = true;
}

DraggedBodiesListed::~DraggedBodiesListed() { ws_.draggedListed = false; }

void applyAllDragForces(World& world, StepWorkspace& ws) {
    if (ws.draggedListed) {
        // Each adds to its own body only, so the few of them run on the calling thread.
        for (Body* b : ws.draggedBodies) applyDragForce(*b);
        return;
    }
    forEachBody(world, ws, [](Body& b) { applyDragForce(b); });
}

void applyAllContacts(World& world, StepWorkspace& ws) {
    const Box box{world.boxH, world.boxW};
    if (!ws.pool) {
        applyContacts(box, world.bodies, ws.grid);
        return;
    }
    if (!ws.grid.build(box, world.bodies, ws.pool.get())) {
        applyContactsAllPairs(box, world.bodies);
        return;
    }
    ws.grid.listEarlierPartners();
    // The same parts as the other phases, so that each accumulator stays in one thread's cache.
    forParts(ws, world.bodies.size(), [&](int thread, std::size_t first, std::size_t last) {
        std::uint32_t* scratch = ws.scratch[std::size_t(thread)].data();
        for (std::size_t k = first; k < last; ++k)
            gatherContacts(box, world.bodies, ws.grid, std::uint32_t(k), scratch);
    });
}

void integrateAll(World& world, StepWorkspace& ws) {
    forEachBody(world, ws, [](Body& b) { integrate(b); });
}

}  // namespace pelvanto
