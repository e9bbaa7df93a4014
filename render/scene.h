#pragma once
// Drawing one frame of the World in box coordinates, with the state that gl_setup leaves.

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/gl_surface.h"
#include "sim/world.h"

namespace pelvanto {

// Fill colour of the k-th node of a chain (k from 1), each component reduced to 8 bits.
std::array<std::uint8_t, 3> nodeColour(int k);

// The part of the box that the projection shows, from (0, 0) to (width, height); disks that
// cannot touch it are not drawn. The default shows everything.
struct VisibleArea {
    double width = std::numeric_limits<double>::infinity();
    double height = std::numeric_limits<double>::infinity();
};

// The area of the current viewport, which setProjection maps one box pixel to one pixel.
VisibleArea viewportArea();
// False only when no pixel of the disk, rim and smoothing included, can lie inside the area.
bool diskCanTouch(const Body& body, const VisibleArea& area);

// Background, walls, every chain, every ball that can show in the current viewport; then
// flushes and presents through windowDc.
void drawScene(const World& world, platform::DeviceContext* windowDc);
// The same frame without presenting it, with the disks that can touch `area`.
void drawWorld(const World& world, const VisibleArea& area);
// The right wall at x = _W and the ceiling at y = _H, in yellow.
void drawWalls();
// Cyan links to each node's predecessor, then the node disks in chain order.
void drawChain(const Chain& chain, const VisibleArea& area = VisibleArea());
// Green disks with red rims.
void drawBalls(const std::vector<Body>& balls, const VisibleArea& area = VisibleArea());

}  // namespace pelvanto
