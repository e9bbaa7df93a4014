// One frame: walls under the chains, each chain's disks over its links, balls over all.

#include "render/scene.h"

#include <GL/gl.h>

#include "config/constants.h"
#include "render/gl_setup.h"

namespace pelvanto {

namespace {

// A unit-circle disk scaled to the body; the list leaves red current.
void drawDisk(const Body& body) {
    glPushMatrix();
    glTranslated(body.pos.x, body.pos.y, 0);
    glScaled(body.radius, body.radius, 0);
    glCallList(circleList);
    glPopMatrix();
}

}  // namespace

std::array<std::uint8_t, 3> nodeColour(int k) {
    // Conversion to an 8-bit unsigned value keeps the low 8 bits: 10 k and 255 - 8 k wrap.
    return {255, static_cast<std::uint8_t>(10 * k), static_cast<std::uint8_t>(255 - 8 * k)};
}

void drawScene(const World& world, platform::DeviceContext* windowDc) {
    drawFrame(world);
    platform::swapBuffers(windowDc);
}

void drawFrame(const World& world) {
    // The clear colour is set anew every frame.
    glClearColor(0.2f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawWalls();
    for (const Chain& chain : world.chains) drawChain(chain);
    drawBalls(world.balls);
    glFlush();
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

void drawChain(const Chain& chain) {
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
    int k = 0;
    for (const Node& node : chain) {
        ++k;
        const auto c = nodeColour(k);
        glColor3ub(c[0], c[1], c[2]);
        drawDisk(node);
    }
}

void drawBalls(const std::vector<Body>& balls) {
    for (const Body& ball : balls) {
        glPushMatrix();
        glTranslated(ball.pos.x, ball.pos.y, 0);
        glScaled(ball.radius, ball.radius, 0);
        glColor3ub(0, 255, 0);
        glCallList(circleList);
        glPopMatrix();
    }
}

}  // namespace pelvanto
