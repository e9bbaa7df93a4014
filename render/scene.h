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
// The same frame without presenting it: what offscreen pictures read back.
void drawFrame(const World& world);
// The right wall at x = _W and the ceiling at y = _H, in yellow.
void drawWalls();
// Cyan links to each node's predecessor, then the node disks in chain order.
void drawChain(const Chain& chain);
// Green disks with red rims.
void drawBalls(const std::vector<Body>& balls);

}  // namespace pelvanto
