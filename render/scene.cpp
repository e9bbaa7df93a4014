// One frame: walls under the chains, each chain's disks over its links, balls over all.
// A disk that cannot touch the viewport is skipped, which changes no pixel and no GL state
// that the frame leaves: in a big world most disks lie outside the window. The disks of a
// chain, and the balls, go to GL in batches (render/disk_batch.h).

#include "render/scene.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "config/constants.h"
#include "render/disk_batch.h"
#include "render/gl_setup.h"

namespace pelvanto {

namespace {

// One batch for the frame's disks, its buffers kept from frame to frame.
DiskBatch& diskBatch() {
    static DiskBatch batch;
    return batch;
}

// GL transforms in single precision: a margin far above its rounding at the disk's coordinates.
constexpr double floatMargin = 1.0 / 65536;

// The list leaves red current after a disk; a skipped last disk must leave it too.
void leaveDiskColour(bool lastSkipped) {
    if (lastSkipped) glColor3ub(255, 0, 0);
}

}  // namespace

VisibleArea viewportArea() {
    GLint v[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, v);
    // setProjection maps box point (x, y) to (2 s x / w - 1, 2 s y / h - 1) in the modelview
    // matrix: the box shows from 0 to w / s across, a window pixel being 1 / s box pixels.
    GLdouble m[16] = {};
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    const double scale = std::min(m[0] * double(v[2]), m[5] * double(v[3])) / 2;
    if (!(m[0] > 0 && m[5] > 0 && scale > 0) || !std::isfinite(scale)) return VisibleArea{};
    VisibleArea area;
    // From the clip edge -1 back to the box; exactly 0 for an unshifted view (m[12] = -1).
    area.left = (-1 - m[12]) / m[0];
    area.bottom = (-1 - m[13]) / m[5];
    area.width = 2 / m[0];
    area.height = 2 / m[5];
    area.bleed = diskBleed / scale;
    return area;
}

bool diskCanTouch(const Body& body, const VisibleArea& area) {
    const double x = body.pos.x, y = body.pos.y, r = std::fabs(body.radius);
    const double reach = r + area.bleed + (std::fabs(x) + std::fabs(y) + r) * floatMargin;
    // Written so that a NaN anywhere keeps the disk: drawn as it always was.
    const bool outside = x + reach < area.left || x - reach > area.left + area.width || y + reach < area.bottom ||
                         y - reach > area.bottom + area.height;
    return !outside;
}

std::array<std::uint8_t, 3> nodeColour(int k) {
    // Conversion to an 8-bit unsigned value keeps the low 8 bits: 10 k and 255 - 8 k wrap.
    return {255, static_cast<std::uint8_t>(10 * k), static_cast<std::uint8_t>(255 - 8 * k)};
}

void drawScene(const World& world, platform::DeviceContext* windowDc) {
    drawWorld(world);
    presentFrame(windowDc);
}

void drawWorld(const World& world) { drawWorld(world, viewportArea()); }

void drawWorld(const World& world, const VisibleArea& area) {
    // The clear colour is set anew every frame.
    glClearColor(0.2f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawWalls();
    for (const Chain& chain : world.chains) drawChain(chain, area);
    drawBalls(world.balls, area);
}

void presentFrame(platform::DeviceContext* windowDc) {
    glFlush();
    platform::swapBuffers(windowDc);
}

void drawWalls() {
    glColor3ub(255, 255, 0);
    glBegin(GL_LINES);
    glVertex2d(constants._W, 0);
    glVertex2d(constants._W, constants._H);
    glVertex2d(constants._W, constants._H);
    glVertex2d(0, constants._H);
    glEnd();
}

void drawChain(const Chain& chain, const VisibleArea& area) {
    // Never enabled again: from the first chain on, every line is drawn unsmoothed.
    glDisable(GL_LINE_SMOOTH);
    glBegin(GL_LINES);
    for (const Node& node : chain) {
        if (!node.link[0]) continue;
        glColor3ub(0, 255, 255);
        glVertex2d(node.pos.x, node.pos.y);
        glVertex2d(node.link[0]->pos.x, node.link[0]->pos.y);
    }
    glEnd();
    DiskBatch& disks = diskBatch();
    disks.begin();
    int k = 0;
    bool skipped = false;
    for (const Node& node : chain) {
        ++k;
        skipped = !diskCanTouch(node, area);
        if (!skipped) disks.add(node, nodeColour(k));
    }
    disks.draw();
    leaveDiskColour(skipped);
}

void drawBalls(const std::vector<Body>& balls, const VisibleArea& area) {
    DiskBatch& disks = diskBatch();
    disks.begin();
    bool skipped = false;
    for (const Body& ball : balls) {
        skipped = !diskCanTouch(ball, area);
        if (!skipped) disks.add(ball, {0, 255, 0});
    }
    disks.draw();
    leaveDiskColour(skipped);
}

}  // namespace pelvanto
