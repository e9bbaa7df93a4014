#pragma once
// A run of disks drawn in few GL batches with the pixels of one unit-circle list call each.
// Each disk is a filled 13-vertex polygon in its own colour under a red rim, later disks over
// earlier ones, as the circle list draws it at the disk's translation and scale. Changing the
// matrix between disks costs Mesa a flush per disk, so the outline is transformed here, in the
// single precision and order of operations GL uses, and submitted under an identity modelview.
// Disks whose pixels cannot meet go into one batch: a disk's batch comes after the batch of
// every earlier disk it may overlap, so every pixel is written in the same order as before.

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

#include "render/gl_setup.h"
#include "sim/world.h"

namespace pelvanto {

class DiskBatch {
public:
    // Reads the current modelview matrix and viewport, which must stay as they are until draw;
    // the projection matrix is the identity that setProjection leaves.
    void begin();
    // A disk at the body's position and radius, filled in `fill`.
    void add(const Body& body, const std::array<std::uint8_t, 3>& fill);
    // Draws every disk added since begin. Leaves red current after a drawn disk, and the
    // modelview matrix as it found it.
    void draw();

private:
    // Clip coordinates of the outline's vertices, x then y, as GL transforms them.
    struct Disk {
        std::array<std::array<GLfloat, 2>, circleVertexCount> vertex;
        std::array<std::uint8_t, 3> fill;
        int layer;
    };

    // The first batch this disk may join: after every earlier disk whose pixels it may share.
    int placeDisk(const Disk& disk);

    GLfloat modelview[16] = {};
    GLint viewport[4] = {0, 0, 0, 0};
    std::vector<Disk> disks;
    // The latest batch that reaches each cell of a grid over the viewport, in window pixels.
    std::vector<int> cellLayer;
    int cellsAcross = 1, cellsUp = 1;
    double cellSize = 8;
    int layers = 0;
    std::vector<int> layerStart, next, order;
};

}  // namespace pelvanto
