// The window's physics watch: the overlays' trails, the counted work and the plotted history.

#include "app/physics_watch.h"

#include <cmath>

namespace pelvanto {

OverlayOptions PhysicsWatch::drawn() const {
    OverlayOptions o = overlays;
    o.drag = o.any();
    return o;
}

// The overlays and the section's on/off state are kept, so a new World is shown the way the old
// one was.
void PhysicsWatch::restart() {
    trails.clear();
    work = WorkDone{};
    history = PhysicsHistory{};
}

void PhysicsWatch::step(World& world) {
    if (shown)
        stepCountingWork(world, work, scratch);
    else
        world.step();
}

void PhysicsWatch::afterTick(const World& world, double now, double stepSeconds) {
    if (overlays.trails) trails.record(world);
    if (!shown) return;
    const Quantities q = measureQuantities(world, scratch);
    // The work was summed by step, so this must follow the step of the same tick for energies and
    // work to describe one moment.
    history.addEnergies(now, q.kinetic, q.gravity, q.links + q.contacts, work.dissipated, energyBalance(q, work));
    history.stepMs.add(now, 1000 * stepSeconds);
}

PhysicsView PhysicsWatch::view(const World& world) const {
    PhysicsView v;
    // Borrowed, not copied: the view must not outlive this watch, and restart empties the history
    // it points to.
    v.history = &history;
    v.velocity = overlays.velocity;
    v.forces = overlays.forces;
    v.trails = overlays.trails;
    v.drag = drawn().drag;
    if (overlays.velocity) v.velocitySeconds = velocityArrowSeconds(world);
    if (overlays.forces) v.forceScale = forceArrowScale(world);
    if (const Body* held = world.dragged) {
        std::vector<std::size_t> chainSizes;
        for (const Chain& chain : world.chains) chainSizes.push_back(chain.size());
        // The held body is known by address only; its place in world.bodies, together with the
        // chain lengths, is what bodyName needs.
        std::size_t index = 0;
        while (index < world.bodies.size() && world.bodies[index] != held) ++index;
        v.held.held = true;
        v.held.name = bodyName(index, chainSizes);
        v.held.x = held->pos.x;
        v.held.y = held->pos.y;
        v.held.speed = std::hypot(held->vel.x, held->vel.y);
        v.held.forceX = held->force.x;
        v.held.forceY = held->force.y;
    }
    return v;
}

}  // namespace pelvanto
