// The work of the laws without a potential, summed substep by substep around the step's own
// substeps. Before a substep each such law is evaluated on copies of the bodies, with the very
// functions the step calls, so its force is the step's; after it the force is multiplied by
// the body's motion in that substep, vel * _dt, which is what integrate moved it by.

#include <atomic>
#include <cmath>

#include "config/constants.h"
#include "sim/blow_up.h"
#include "sim/pair_law.h"
#include "sim/quantities.h"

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

// The forces of the substep about to run, from the state at its start.
void evaluateForces(const World& world, QuantityScratch& s) {
    const std::size_t n = world.bodies.size();
    s.damping.assign(n, Vector3{});
    s.mouse.assign(n, Vector3{});
    s.bending.clear();
    std::size_t k = 0;
    for (const Chain& chain : world.chains)
        for (const Node& node : chain) {
            s.damping[k] = chainDampingOf(node);
            s.mouse[k] = dragOf(node);
            s.bending.push_back(bendingOf(node, 0));
            s.bending.push_back(bendingOf(node, 1));
            ++k;
        }
    for (const Body& ball : world.balls) {
        s.damping[k] = plainDampingOf(ball);
        s.mouse[k] = dragOf(ball);
        ++k;
    }
    // The frictions of the contacts: the pair and wall laws with their penalties taken out.
    const ContactLaw law = contactLawOf();
    const ContactLaw frictionOnly{0, 0, law.friction};
    const Box box{world.boxH, world.boxW};
    for (std::size_t i = 0; i < n; ++i) {
        Vector3 f;
        applyWallContact(*world.bodies[i], f, box, frictionOnly);
        add(s.damping[i], f);
    }
    findTouchingPairs(world, s);
    for (const QuantityScratch::Pair& p : s.pairs) {
        PairContact c;
        if (!computePairContact(*world.bodies[p.a], *world.bodies[p.b], law, c)) continue;
        add(s.damping[p.a], {c.frictionX, c.frictionY, 0});
        add(s.damping[p.b], {-c.frictionX, -c.frictionY, 0});
    }
}

// f . motion, or 0 where either is no longer finite: a blown-up body adds nothing.
double workOf(const Vector3& f, double mx, double my, double mz) {
    const double w = f.x * mx + f.y * my + f.z * mz;
    return std::isfinite(w) ? w : 0;
}

// Each force of the substep just run times its body's motion in it.
void addWork(const World& world, const QuantityScratch& s, WorkDone& work) {
    const double dt = constants._dt;
    for (std::size_t k = 0; k < world.bodies.size(); ++k) {
        const Vector3& v = world.bodies[k]->vel;
        work.dissipated -= workOf(s.damping[k], v.x * dt, v.y * dt, v.z * dt);
        work.mouse += workOf(s.mouse[k], v.x * dt, v.y * dt, v.z * dt);
    }
    std::size_t j = 0;
    for (const Chain& chain : world.chains)
        for (const Node& node : chain)
            for (const Node* n1 : node.link) {
                const Vector3& f = s.bending[j++];
                if (!n1) continue;
                // The pair's work: P moves under f, its neighbour under -f.
                work.bending += workOf(f, (node.vel.x - n1->vel.x) * dt, (node.vel.y - n1->vel.y) * dt,
                                       (node.vel.z - n1->vel.z) * dt);
            }
}

}  // namespace

void stepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch) {
    // The loop of World::step, the same substeps with the same interruption test.
    for (int i = 0; i < substepsPerTick && !stepsInterrupted.load(std::memory_order_relaxed); ++i) {
        evaluateForces(world, scratch);
        runSubstep(world);
        addWork(world, scratch, work);
    }
}

}  // namespace pelvanto
