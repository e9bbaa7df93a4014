#pragma once
// What the window keeps to show the physics: the drawing keys' overlays and the trails they
// draw, and, while the panel's physics section shows, the work counted tick by tick and the
// history of the last seconds. Off at start; a World nobody watches steps as it always did.

#include "render/overlays.h"
#include "sim/quantities.h"
#include "sim/world.h"
#include "ui/physics_view.h"

namespace pelvanto {

struct PhysicsWatch {
    OverlayOptions overlays;  // V, F, T, D
    bool shown = false;       // P: the physics section of the panel
    TrailHistory trails;
    WorkDone work;
    QuantityScratch scratch;
    PhysicsHistory history;

    // What a frame draws over the world: the mouse spring with any other overlay.
    OverlayOptions drawn() const;
    // A new World: no trails, no work, no history.
    void restart();
    // One tick of `world`, counting the work while the section shows.
    void step(World& world);
    // After the tick that ended at `now` (steady-clock seconds) and took `stepSeconds`.
    void afterTick(const World& world, double now, double stepSeconds);
    // The section's contents for the world as it stands.
    PhysicsView view(const World& world) const;
};

}  // namespace pelvanto
