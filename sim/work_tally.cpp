// The work of the laws without a potential, summed substep by substep around the step's own
// substeps. Before a substep each such law is evaluated on copies of the bodies, with the very
// functions the step calls, so its force is the step's; after it the force is multiplied by
// the body's mean velocity over the substep, (before + after) / 2, and _dt. Under semi-implicit
// Euler that is exactly the kinetic energy the force gave the body (m (v'^2 - v^2) / 2 is
// F dt . (v + v') / 2, term by term over the forces), so the balance moves only by the
// integrator's error on the potentials, not by that of the stiff mouse spring.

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
    s.before.resize(n);
    for (std::size_t i = 0; i < n; ++i) s.before[i] = world.bodies[i]->vel;
    s.damping.assign(n, Vector3{});
    s.mouse.assign(n, Vector3{});
    s.bending.clear();
    s.neighbourBefore.clear();
    std::size_t k = 0;
    for (const Chain& chain : world.chains)
        for (const Node& node : chain) {
            s.damping[k] = chainDampingOf(node);
            s.mouse[k] = dragOf(node);
            for (int i = 0; i < 2; ++i) {
                s.bending.push_back(bendingOf(node, i));
                s.neighbourBefore.push_back(node.link[i] ? node.link[i]->vel : Vector3{});
            }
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

void stepCountingWork(World& world, WorkDone& work, QuantityScratch& scratch) {
    // The loop of World::step, the same substeps with the same interruption tests and count.
    world.substepsDone.store(0, std::memory_order_relaxed);
    for (int i = 0; i < substepsPerTick && !stepsInterrupted.load(std::memory_order_relaxed) &&
                    !world.stopStep.load(std::memory_order_relaxed);
         ++i) {
        evaluateForces(world, scratch);
        runSubstep(world);
        addWork(world, scratch, work);
        world.substepsDone.store(i + 1, std::memory_order_relaxed);
    }
}

}  // namespace pelvanto
