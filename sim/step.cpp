// The drag spring, the semi-implicit Euler motion and the substep: its phases in a row, on the
// calling thread alone or on the pool, beside the all-pairs reference. Every force of a substep
// comes from the state at its start; within a tick, the pass that moves the bodies also prepares
// them for the next substep, while they are in the cache, one pass and one wait fewer each.

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>

#include "config/constants.h"
#include "sim/step_phases.h"
#include "sim/world.h"

// The trajectories are the same on every machine only if each operation is an IEEE double
// operation rounded to double: no wider intermediates, as x87 code keeps.
static_assert(std::numeric_limits<double>::is_iec559 && FLT_EVAL_METHOD == 0,
              "the step needs IEEE doubles evaluated at double precision (SSE2, not x87)");

namespace pelvanto {

std::atomic<bool> stepsInterrupted{false};

namespace {

constexpr double dragDeadZone = 0.1;
constexpr double dragForceLimit = 100000;
constexpr double dragDamping = 60;

// The limited pull towards a target so far that the cubic pull overflowed (to infinity, or
// to NaN where a zero component met an infinite square): its direction from the distance alone.
Vector3 farPull(const Vector3& d, double L) {
    Vector3 u = d;
    if (std::isinf(d.x) || std::isinf(d.y) || std::isinf(d.z)) {
        // The distance itself overflowed: the infinite components give the direction.
        u = {std::isinf(d.x) ? std::copysign(1.0, d.x) : 0.0, std::isinf(d.y) ? std::copysign(1.0, d.y) : 0.0,
             std::isinf(d.z) ? std::copysign(1.0, d.z) : 0.0};
    } else if (std::isinf(L)) {
        // Only the sum of squares overflowed: scaled by a power of two, the length fits.
        u = {std::ldexp(d.x, -600), std::ldexp(d.y, -600), std::ldexp(d.z, -600)};
    }
    u.normalize();
    return {u.x * dragForceLimit, u.y * dragForceLimit, u.z * dragForceLimit};
}

}  // namespace

void applyDragForce(Body& body) {
    if (!body.dragged) return;
    Vector3 d = {body.target.x - body.pos.x, body.target.y - body.pos.y, body.target.z - body.pos.z};
    const double L = d.length();
    // Also rejects a NaN distance.
    if (!(L > dragDeadZone)) return;
    // The pull grows with the cube of the distance, up to the limit.
    const double s = L * L;
    Vector3 f = {d.x * s, d.y * s, d.z * s};
    const double pull = f.length();
    if (!std::isfinite(pull)) {
        f = farPull(d, L);
    } else if (pull > dragForceLimit) {
        f.normalize();
        f = {f.x * dragForceLimit, f.y * dragForceLimit, f.z * dragForceLimit};
    }
    body.force.x += f.x - dragDamping * body.vel.x;
    body.force.y += f.y - dragDamping * body.vel.y;
    body.force.z += f.z - dragDamping * body.vel.z;
}

void integrate(Body& body) {
    const double dt = constants._dt;
    const double c = dt / body.mass;
    body.vel.x = body.vel.x + c * body.force.x;
    body.vel.y = body.vel.y + c * body.force.y;
    body.vel.z = body.vel.z + c * body.force.z;
    // The new velocity moves the body.
    body.pos.x = body.pos.x + body.vel.x * dt;
    body.pos.y = body.pos.y + body.vel.y * dt;
    body.pos.z = body.pos.z + body.vel.z * dt;
}

namespace {

// Whether a tick goes on to its next substep: only an interruption (a signal that ends the
// program, or stopStep) cuts it short.
bool goesOn(const World& world) {
    return !stepsInterrupted.load(std::memory_order_relaxed) && !world.stopStep.load(std::memory_order_relaxed);
}

// Where a substep stands in its tick.
struct SubstepTurn {
    bool prepared;  // the last substep's motion prepared its bodies and copied them into the grid
    bool last;      // no substep follows it, whatever happens
};

// Decided before the bodies move, so that a tick cut short ends as it would between two whole
// substeps: whether a next substep runs and, if so, the grid's build for it begun.
bool beginNextSubstep(World& world, StepWorkspace& ws, SubstepTurn turn) {
    if (turn.last || !goesOn(world)) return false;
    ws.grid.beginBuild(world.bodies);
    return true;
}

// Few bodies, or a radius that no grid can hold: walls and every pair in order, then the motion.
bool contactAllPairsAndMove(World& world, const Box& box) {
    applyContactsAllPairs(box, world.bodies);
    for (Body* b : world.bodies) integrate(*b);
    return false;
}

// One thread: every phase once, part by part, on the calling thread. True when the
// bodies were prepared for a next substep, which must then run.
bool runSubstepSerial(World& world, StepWorkspace& ws, const Box& box, SubstepTurn turn) {
    // Every force but the contacts, each body then copied into the grid, unless already done.
    if (!turn.prepared) forEachPart(ws, [&](int, int part) { prepareBodies(world, ws, part); });
    // The lists kept or the cells chosen; else every pair.
    if (!placeBodies(world, ws, ws.grid, box)) return contactAllPairsAndMove(world, box);
    // The bodies into their cells.
    forEachPart(ws, [&](int, int band) { ws.grid.sortPart(band); });
    // Walls and body pairs, each body's sum in the all-pairs order.
    ws.grid.gather(box, ws.scratch[0].data());
    // Whether a next substep runs, before anything moves.
    const bool next = beginNextSubstep(world, ws, turn);
    // Each body with its contact sum, then its motion; then prepared for the next substep.
    forEachPart(ws, [&](int, int part) { moveBodies(world, ws, box, part, next); });
    return next;
}

// On the pool: the same phases, each in parts that the threads claim as they come free.
bool runSubstepOnPool(World& world, StepWorkspace& ws, const Box& box, SubstepTurn turn) {
    // Every force but the contacts, each body then copied into the grid, part by part.
    if (!turn.prepared) forEachPart(ws, [&](int, int part) { prepareBodies(world, ws, part); });
    // The lists kept or the cells chosen; else every pair, on the calling thread.
    if (!placeBodies(world, ws, ws.grid, box)) return contactAllPairsAndMove(world, box);
    // The bodies into their cells, band by band of rows.
    forEachPart(ws, [&](int, int band) { ws.grid.sortPart(band); });
    // Walls and body pairs, each body gathering its own, in equal shares of the records.
    forEachOf(ws, ws.gatherShares, [&](int thread, int share) {
        ws.grid.gatherShare(box, share, ws.gatherShares, ws.scratch[std::size_t(thread)].data());
    });
    // Whether a next substep runs, before anything moves.
    const bool next = beginNextSubstep(world, ws, turn);
    // Each body with its contact sum, then its motion, then prepared for the next substep, part by part.
    forEachPart(ws, [&](int, int part) { moveBodies(world, ws, box, part, next); });
    return next;
}

// One substep; true when it prepared the bodies for the next, which must then run.
bool runSubstep(World& world, SubstepTurn turn) {
    StepWorkspace& ws = stepWorkspace(world);
    const Box box{world.boxH, world.boxW};
    // The lists of the last build kept if they may still hold, else the cells chosen from it.
    if (ws.useGrid && !turn.prepared) ws.grid.beginBuild(world.bodies);
    return ws.pool ? runSubstepOnPool(world, ws, box, turn) : runSubstepSerial(world, ws, box, turn);
}

}  // namespace

void runSubstep(World& world) { runSubstep(world, {false, true}); }

void runSubsteps(World& world, int count) {
    world.substepsDone.store(0, std::memory_order_relaxed);
    bool prepared = false;
    // A substep prepared by the last one runs even if an interruption has come since.
    for (int i = 0; i < count && (prepared || goesOn(world)); ++i) {
        prepared = runSubstep(world, {prepared, i + 1 == count});
        world.substepsDone.store(i + 1, std::memory_order_relaxed);
    }
}

void runSubstepAllPairs(World& world) {
    const auto eachNode = [&](auto f) {
        for (Chain& chain : world.chains)
            for (Node& n : chain) f(n);
    };
    eachNode([](Node& n) { n.force = {}; });
    for (Body& ball : world.balls) ball.force = {};
    eachNode([](Node& n) { applyChainForces(n); });
    applyBallForces(world.balls);
    eachNode([](Node& n) { applyDragForce(n); });
    for (Body& ball : world.balls) applyDragForce(ball);
    applyContactsAllPairs({world.boxH, world.boxW}, world.bodies);
    eachNode([](Node& n) { integrate(n); });
    for (Body& ball : world.balls) integrate(ball);
}

void World::step() { runSubsteps(*this, substepsPerTick); }

void World::setStepThreads(int threads) { stepThreads = std::max(threads, 0); }

}  // namespace pelvanto
