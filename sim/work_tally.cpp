// The work of the laws without a potential, summed substep by substep around the step's own
// substeps. Before a substep each such law is evaluated on copies of the bodies, with the very
// functions the step calls, so its force is the step's; after it the force is multiplied by
// the body's mean velocity over the substep, (before + after) / 2, and _dt. Under semi-implicit
// Euler that is exactly the kinetic energy the force gave the body (m (v'^2 - v^2) / 2 is
// F dt . (v + v') / 2, term by term over the forces), so the balance moves only by the
// integrator's error on the potentials, not by that of the stiff mouse spring.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "config/constants.h"
#include "sim/blow_up.h"
#include "sim/pair_law.h"
#include "sim/quantities.h"
#include "sim/step_phases.h"

namespace pelvanto {

namespace {

void add(Vector3& sum, const Vector3& f) {
    sum.x += f.x;
    sum.y += f.y;
    sum.z += f.z;
}

// The bending pair of P's link i: the force on P (its neighbour gets minus it). Evaluated on
// copies, since the law also writes the neighbour's accumulator.
Vector3 bendingOf(const Node& P, int i) {
    Node p = P;
    if (!computeLinkGeometry(p, i)) return {};
    Node n1 = *P.link[i];
    p.link[i] = &n1;
    p.force = {};
    applyBendingForce(p, i);
    return p.force;
}

// Every damping law of a node: transverse and axial for a link, the plain one in its place.
Vector3 chainDampingOf(const Node& P) {
    Node p = P;
    p.force = {};
    for (int i = 0; i < 2; ++i) {
        if (computeLinkGeometry(p, i)) {
            applyTransverseDamping(p);
            applyAxialDamping(p, i);
        } else {
            applyPlainDamping(p);
        }
    }
    return p.force;
}

Vector3 plainDampingOf(const Body& b) {
    Body c = b;
    c.force = {};
    applyPlainDamping(c);
    return c.force;
}

Vector3 dragOf(const Body& b) {
    Body c = b;
    c.force = {};
    applyDragForce(c);
    return c.force;
}

// The damping, drag and bending laws of one node, at body index k and node slot k.
void evaluateNode(const Node& node, std::size_t k, QuantityScratch& s) {
    s.damping[k] = chainDampingOf(node);
    s.mouse[k] = dragOf(node);
    for (int i = 0; i < 2; ++i) {
        s.bending[2 * k + std::size_t(i)] = bendingOf(node, i);
        s.neighbourBefore[2 * k + std::size_t(i)] = node.link[i] ? node.link[i]->vel : Vector3{};
    }
}

// The contact grid over the bodies as they stand, built in the step's parts on its threads.
bool buildGrid(const World& world, StepWorkspace& ws, QuantityScratch& s) {
    if (!ws.useGrid) return false;
    const Box box{world.boxH, world.boxW};
    s.grid.reserveFor(world.bodies.size(), ws.parts);
    s.grid.beginBuild(world.bodies);
    forEachPart(ws, [&](int, int part) { copyBodies(world, ws, s.grid, part); });
    if (!placeBodies(world, ws, s.grid, box)) return false;
    forEachPart(ws, [&](int, int band) { s.grid.sortPart(band); });
    return true;
}

// The forces of the substep about to run, from the state at its start. Each body's sums are
// its own and formed in one order (its laws, its walls' friction, its pairs' by partner),
// whatever the threads: the counted work is the same on every count.
void evaluateForces(World& world, QuantityScratch& s) {
    StepWorkspace& ws = stepWorkspace(world);
    const std::size_t n = world.bodies.size();
    const std::size_t nodes = ws.chainFirstBody.back();
    s.before.resize(n);
    s.damping.resize(n);
    s.mouse.resize(n);
    s.bending.resize(2 * nodes);
    s.neighbourBefore.resize(2 * nodes);
    forEachPart(ws, [&](int, int part) {
        const PartRange chains = partOf(world.chains.size(), part, ws.parts);
        for (std::size_t c = chains.first; c < chains.last; ++c) {
            std::size_t k = ws.chainFirstBody[c];
            for (const Node& node : world.chains[c]) evaluateNode(node, k++, s);
        }
        const PartRange balls = partOf(world.balls.size(), part, ws.parts);
        for (std::size_t b = balls.first; b < balls.last; ++b) {
            s.damping[nodes + b] = plainDampingOf(world.balls[b]);
            s.mouse[nodes + b] = dragOf(world.balls[b]);
        }
        const PartRange all = partOf(n, part, ws.parts);
        for (std::size_t i = all.first; i < all.last; ++i) s.before[i] = world.bodies[i]->vel;
    });
    // The frictions of the contacts: the pair and wall laws with their penalties taken out.
    const ContactLaw law = contactLawOf();
    const ContactLaw frictionOnly{0, 0, law.friction};
    const Box box{world.boxH, world.boxW};
    const auto addWallFriction = [&](std::size_t i) {
        Vector3 f;
        applyWallContact(*world.bodies[i], f, box, frictionOnly);
        add(s.damping[i], f);
    };
    const auto addPairFriction = [&](std::size_t a, std::size_t b) {
        PairContact c;
        if (!computePairContact(*world.bodies[std::min(a, b)], *world.bodies[std::max(a, b)], law, c)) return;
        // The earlier body of the pair gets the friction, the later one minus it.
        const double sign = a < b ? 1 : -1;
        add(s.damping[a], {sign * c.frictionX, sign * c.frictionY, 0});
    };
    if (buildGrid(world, ws, s)) {
        const std::size_t threads = ws.scratch.size();
        s.threadTouching.resize(threads);
        forEachPart(ws, [&](int thread, int part) {
            std::vector<std::uint32_t>& touching = s.threadTouching[std::size_t(thread)];
            // The step's own search buffer of this thread, free between substeps.
            std::vector<std::uint64_t>& keys = ws.scratch[std::size_t(thread)];
            touching.resize(n);
            const PartRange all = partOf(n, part, ws.parts);
            for (std::size_t i = all.first; i < all.last; ++i) {
                addWallFriction(i);
                const std::size_t m = s.grid.findTouching(std::uint32_t(i), false, touching.data(), keys.data());
                for (std::size_t t = 0; t < m; ++t) addPairFriction(i, touching[t]);
            }
        });
        return;
    }
    // Few bodies, or a radius no grid can hold: every pair on this thread, in the same order.
    for (std::size_t i = 0; i < n; ++i) addWallFriction(i);
    findTouchingPairs(world, s);
    for (const QuantityScratch::Pair& p : s.pairs) {
        addPairFriction(p.a, p.b);
        addPairFriction(p.b, p.a);
    }
}

// f . motion, or 0 where either is no longer finite: a blown-up body adds nothing.
double workOf(const Vector3& f, double mx, double my, double mz) {
    const double w = f.x * mx + f.y * my + f.z * mz;
    return std::isfinite(w) ? w : 0;
}

// Each force of the substep just run times its body's mean velocity in it and _dt.
void addWork(const World& world, const QuantityScratch& s, WorkDone& work) {
    const double h = constants._dt / 2;
    const auto motion = [&](std::size_t k, double& mx, double& my, double& mz) {
        const Vector3& v = world.bodies[k]->vel;
        const Vector3& u = s.before[k];
        mx = (u.x + v.x) * h;
        my = (u.y + v.y) * h;
        mz = (u.z + v.z) * h;
    };
    for (std::size_t k = 0; k < world.bodies.size(); ++k) {
        double mx, my, mz;
        motion(k, mx, my, mz);
        work.dissipated -= workOf(s.damping[k], mx, my, mz);
        work.mouse += workOf(s.mouse[k], mx, my, mz);
    }
    std::size_t j = 0, k = 0;
    for (const Chain& chain : world.chains)
        for (const Node& node : chain) {
            double px, py, pz;
            motion(k++, px, py, pz);
            for (const Node* n1 : node.link) {
                const Vector3& f = s.bending[j];
                const Vector3& u = s.neighbourBefore[j++];
                if (!n1) continue;
                const Vector3& v = n1->vel;
                // The pair's work: P moves under f, its neighbour under -f.
                work.bending += workOf(f, px - (u.x + v.x) * h, py - (u.y + v.y) * h, pz - (u.z + v.z) * h);
            }
        }
}

}  // namespace

void runSubstepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch) {
    evaluateForces(world, scratch);
    runSubstep(world);
    addWork(world, scratch, work);
}

void stepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch) {
    // The loop of World::step, the same substeps with the same interruption tests and count.
    world.substepsDone.store(0, std::memory_order_relaxed);
    for (int i = 0; i < substepsPerTick && !stepsInterrupted.load(std::memory_order_relaxed) &&
                    !world.stopStep.load(std::memory_order_relaxed);
         ++i) {
        runSubstepCountingWork(world, work, scratch);
        world.substepsDone.store(i + 1, std::memory_order_relaxed);
    }
}

}  // namespace pelvanto
