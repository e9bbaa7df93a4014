#pragma once
// Which overlays a frame draws over the world (render/overlays.h): a plain record with no GL,
// so that the runner's command line can hold one in a build without the desktop program.

namespace pelvanto {

struct OverlayOptions {
    bool velocity = false;  // an arrow from every body along its velocity
    bool forces = false;    // the held body's force, its contacts' and those of what it touches
    bool trails = false;    // where the balls and the held body were over the last ticks
    bool drag = false;      // the mouse spring from the held body to its target, the body outlined

    bool any() const { return velocity || forces || trails || drag; }
};

}  // namespace pelvanto
