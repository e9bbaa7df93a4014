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
// Beyond a disk's circle: half the rim's width and the smoothing of its edge, in window pixels.
constexpr double diskBleed = 2;

struct VisibleArea {
    double width = std::numeric_limits<double>::infinity();
    double height = std::numeric_limits<double>::infinity();
    double bleed = diskBleed;  // diskBleed in box pixels
    // The lower-left corner shown, in box pixels: 0, 0 but for a view moved by the mouse.
    double left = 0;
    double bottom = 0;
};

// The part of the box that the current viewport and projection show (setProjection's).
VisibleArea viewportArea();
// False only when no pixel of the disk, rim and smoothing included, can lie inside the area.
bool diskCanTouch(const Body& body, const VisibleArea& area);

// Background, walls, every chain, every ball that can show in the current viewport; then
// flushes and presents through windowDc.
void drawScene(const World& world, platform::DeviceContext* windowDc);
// drawScene in its two halves, for a frame that draws more over the world before it shows:
// background, walls, the chains and balls that can touch `area`; then the flush and the
// presentation.
void drawWorld(const World& world, const VisibleArea& area);
// drawWorld over the area the current viewport and projection show.
void drawWorld(const World& world);
void presentFrame(platform::DeviceContext* windowDc);
// The right wall at x = _W and the ceiling at y = _H, in yellow.
void drawWalls();
// Cyan links to each node's predecessor, then the node disks in chain order.
void drawChain(const Chain& chain, const VisibleArea& area = VisibleArea());
// Green disks with red rims.
void drawBalls(const std::vector<Body>& balls, const VisibleArea& area = VisibleArea());

}  // namespace pelvanto
