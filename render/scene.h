#pragma once
// Drawing one frame of the World in box coordinates, with the state that gl_setup leaves.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gl_surface.h"
#include "sim/world.h"

namespace pelvanto {

// Fill colour of the k-th node of a chain (k from 1), each component reduced to 8 bits.
std::array<std::uint8_t, 3> nodeColour(int k);

// Background, walls, every chain, every ball; then flushes and presents through windowDc.
void drawScene(const World& world, platform::DeviceContext* windowDc);
// drawScene in its two halves, for a frame that draws more over the world before it shows:
// background, walls, chains and balls; then the flush and the presentation.
void drawWorld(const World& world);
void presentFrame(platform::DeviceContext* windowDc);
// The right wall at x = _W and the ceiling at y = _H, in yellow.
void drawWalls();
// Cyan links to each node's predecessor, then the node disks in chain order.
void drawChain(const Chain& chain);
// Green disks with red rims.
void drawBalls(const std::vector<Body>& balls);

}  // namespace pelvanto
