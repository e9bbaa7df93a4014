#pragma once
// The panel's physics section, drawn with Dear ImGui: plots of the last 10 seconds, the held
// body's readout and the drawing keys with the scale of their arrows.

#include "ui/physics_view.h"

namespace pelvanto {

// Inside the panel's window, between its figures and its constants.
void showPhysics(const PhysicsView& view);

}  // namespace pelvanto
