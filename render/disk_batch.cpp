// Disks drawn layer by layer from outlines transformed as GL transforms the circle list.

#include "render/disk_batch.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "render/scene.h"

namespace pelvanto {

namespace {

// A double in single precision as GL's glTranslated and glScaled round it, to nearest, with
// the values beyond the largest float going to infinity or to it rather than undefined.
GLfloat toGlFloat(double d) {
    // Half a unit in the last place above the largest float: from here on, nearest is infinity.
    constexpr double overflow = 0x1.ffffffp127;
    if (std::fabs(d) >= overflow) return GLfloat(std::copysign(HUGE_VALF, d));
    if (std::fabs(d) > FLT_MAX) return GLfloat(std::copysign(FLT_MAX, d));
    return GLfloat(d);
}

// The circle list's vertices as it stores them: glVertex2d keeps single precision.
const std::array<std::array<GLfloat, 2>, circleVertexCount>& unitOutline() {
    static const auto outline = [] {
        std::array<std::array<GLfloat, 2>, circleVertexCount> v{};
        const auto exact = circleVertices();
        for (int k = 0; k < circleVertexCount; ++k) v[k] = {toGlFloat(exact[k][0]), toGlFloat(exact[k][1])};
        return v;
    }();
    return outline;
}

// Beyond the outline's vertices: the rim's half width and smoothing, and a pixel for rounding.
constexpr double outlineBleed = diskBleed + 1;

// The cell holding window coordinate v, the edge cells holding everything beyond: clamping
// both ends of two overlapping spans leaves them overlapping.
int clampedCell(double v, double cellSize, int cells) {
    const double c = std::floor(v / cellSize);
    if (!(c >= 0)) return 0;
    if (c >= cells - 1) return cells - 1;
    return int(c);
}

}  // namespace

void DiskBatch::begin() {
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    glGetIntegerv(GL_VIEWPORT, viewport);
    disks.clear();
    const int width = std::max(viewport[2], 0), height = std::max(viewport[3], 0);
    // Cells of 8 pixels, coarser in windows wider than 2048 pixels: at most 256 x 256 of them.
    cellSize = std::max(8.0, std::ceil(std::max(width, height) / 256.0));
    cellsAcross = std::max(1, int(std::ceil(width / cellSize)));
    cellsUp = std::max(1, int(std::ceil(height / cellSize)));
    cellLayer.assign(std::size_t(cellsAcross) * std::size_t(cellsUp), -1);
    layers = 0;
}

void DiskBatch::add(const Body& body, const std::array<std::uint8_t, 3>& fill) {
    const GLfloat* m = modelview;
    // glTranslated(x, y, 0) then glScaled(r, r, 0) in single precision, each sum in GL's order;
    // every term is kept, so that an infinite or NaN factor spreads as it does in GL.
    const GLfloat x = toGlFloat(body.pos.x), y = toGlFloat(body.pos.y), z = 0, r = toGlFloat(body.radius);
    const GLfloat tx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const GLfloat ty = m[1] * x + m[5] * y + m[9] * z + m[13];
    const GLfloat ax = m[0] * r, bx = m[4] * r, cx = m[8] * z;
    const GLfloat ay = m[1] * r, by = m[5] * r, cy = m[9] * z;
    Disk disk;
    disk.fill = fill;
    const auto& unit = unitOutline();
    for (int k = 0; k < circleVertexCount; ++k) {
        // The vertex (u, v, 0, 1) through that matrix, summed x, y, z, w.
        const GLfloat u = unit[k][0], v = unit[k][1], w = 1;
        disk.vertex[k][0] = ax * u + bx * v + cx * z + tx * w;
        disk.vertex[k][1] = ay * u + by * v + cy * z + ty * w;
    }
    disk.layer = placeDisk(disk);
    layers = std::max(layers, disk.layer + 1);
    disks.push_back(disk);
}

int DiskBatch::placeDisk(const Disk& disk) {
    // The window rectangle that the outline, rim and smoothing may touch, from the viewport's
    // lower-left corner.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    bool undecided = false;
    for (const auto& vertex : disk.vertex) {
        for (int axis = 0; axis < 2; ++axis) {
            const double p = (double(vertex[axis]) + 1) * 0.5 * viewport[2 + axis];
            // A NaN corner leaves the extent unknown: the disk meets every cell.
            undecided = undecided || std::isnan(p);
            lo[axis] = std::min(lo[axis], p - outlineBleed);
            hi[axis] = std::max(hi[axis], p + outlineBleed);
        }
    }
    int x0 = 0, x1 = cellsAcross - 1, y0 = 0, y1 = cellsUp - 1;
    if (!undecided) {
        x0 = clampedCell(lo[0], cellSize, cellsAcross);
        x1 = clampedCell(hi[0], cellSize, cellsAcross);
        y0 = clampedCell(lo[1], cellSize, cellsUp);
        y1 = clampedCell(hi[1], cellSize, cellsUp);
    }
    int layer = 0;
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) layer = std::max(layer, cellLayer[std::size_t(cy) * cellsAcross + cx] + 1);
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) cellLayer[std::size_t(cy) * cellsAcross + cx] = layer;
    return layer;
}

void DiskBatch::draw() {
    if (disks.empty()) return;
    // The disks by batch, each batch in the order the disks were added.
    layerStart.assign(std::size_t(layers) + 1, 0);
    for (const Disk& disk : disks) ++layerStart[std::size_t(disk.layer) + 1];
    for (int l = 0; l < layers; ++l) layerStart[l + 1] += layerStart[l];
    order.resize(disks.size());
    next.assign(layerStart.begin(), layerStart.end() - 1);
    for (std::size_t i = 0; i < disks.size(); ++i) order[std::size_t(next[disks[i].layer]++)] = int(i);

    // The outlines are clip coordinates already; the identity multiplies them exactly.
    glPushMatrix();
    glLoadIdentity();
    for (int l = 0; l < layers; ++l) {
        for (int i = layerStart[l]; i < layerStart[l + 1]; ++i) {
            const Disk& disk = disks[std::size_t(order[std::size_t(i)])];
            glColor3ub(disk.fill[0], disk.fill[1], disk.fill[2]);
            glBegin(GL_POLYGON);
            for (const auto& vertex : disk.vertex) glVertex2f(vertex[0], vertex[1]);
            glEnd();
        }
        glColor3ub(255, 0, 0);
        for (int i = layerStart[l]; i < layerStart[l + 1]; ++i) {
            glBegin(GL_LINE_LOOP);
            for (const auto& vertex : disks[std::size_t(order[std::size_t(i)])].vertex) glVertex2f(vertex[0], vertex[1]);
            glEnd();
        }
    }
    glPopMatrix();
    disks.clear();
}

}  // namespace pelvanto
