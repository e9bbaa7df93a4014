#pragma once
// What can be drawn over the world to see its physics: velocity arrows of every body, the
// forces on the held body and on what it touches, trails of the balls and of the held body,
// and the mouse spring with the held body outlined. Each is off unless asked for; a frame
// without them is the plain frame, and drawing them leaves no GL state that a later plain
// frame would show.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/overlay_options.h"
#include "render/scene.h"
#include "sim/world.h"

namespace pelvanto {

// Ticks a trail keeps: 2 seconds of the window, which runs a tick at most every 15 ms.
constexpr int trailTicks = 134;

// The places of the balls and of the held body after each of the last trailTicks ticks.
struct TrailHistory {
    std::vector<Vector3> balls;  // trailTicks places per ball, a ring
    std::vector<Vector3> held;   // the held body's, a ring of trailTicks
    const Body* heldBody = nullptr;
    std::size_t ballCount = 0;
    int next = 0;        // the ring's slot for the next tick
    int filled = 0;      // ticks recorded, up to trailTicks
    int heldFilled = 0;  // of them, since the held body was taken

    // After a tick of `world`; a World of another size starts the trails again.
    void record(const World& world);
    void clear();
};

// A length that reads well: 1, 2 or 5 times a power of ten, at most `value` (positive).
double niceScale(double value);

// Seconds of motion a velocity arrow shows: a body at the world's typical (root mean square)
// speed gets an arrow of a few mean radii. 0 when nothing moves.
double velocityArrowSeconds(const World& world);
// Box pixels per unit of force of the force arrows: the largest force drawn is a few radii of
// the held body. 0 without a held body or with no force on it.
double forceArrowScale(const World& world);

// Draws the overlays asked for over the world in `area`, culled like the disks.
void drawOverlays(const World& world, const OverlayOptions& options, const TrailHistory& trails,
                  const VisibleArea& area);

}  // namespace pelvanto
