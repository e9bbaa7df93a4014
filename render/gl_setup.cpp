// Context set-up, projection and the circle list.

#include "render/gl_setup.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/window.h"

namespace pelvanto {

GLuint circleList = 0;

namespace {

int reportFailure(const char* step, const std::string& why) {
    std::fprintf(stderr, "pelvanto: OpenGL set-up failed at %s: %s; running without a picture\n", step,
                 why.c_str());
    return 1;
}

}  // namespace

std::array<std::array<double, 2>, circleVertexCount> circleVertices() {
    std::array<std::array<double, 2>, circleVertexCount> v{};
    int k = 0;
    // Steps of 0.5 are exact in binary: the loop yields a = 0 ... 6.0, 13 vertices.
    for (double a = 0; a < 6.28 && k < circleVertexCount; a += 0.5) v[k++] = {std::sin(a), std::cos(a)};
    return v;
}

platform::PixelFormat pixelFormatRequest() {
    platform::PixelFormat f;
    f.doubleBuffer = true;
    f.drawToWindow = true;
    f.supportOpenGl = true;
    f.rgba = true;
    f.colorBits = 32;
    f.redBits = f.greenBits = f.blueBits = 8;
    f.alphaBits = 0;
    f.accumBits = 64;
    f.accumRedBits = f.accumGreenBits = f.accumBlueBits = 16;
    f.accumAlphaBits = 0;
    f.depthBits = 32;
    f.stencilBits = 8;
    return f;
}

int initGl(platform::Window& window, GlBinding& gl) {
    // The device context is stored before any later step can fail, so teardown releases it.
    gl.windowDc = platform::getDc(window);
    platform::PixelFormat request = pixelFormatRequest();
    int format = platform::choosePixelFormat(gl.windowDc, request);
    if (format == 0) {
        const std::string whyNot = platform::lastError();
        // No format meets the request: fall back to the device's first format as it is.
        if (platform::describePixelFormat(gl.windowDc, 1, &request) == 0)
            return reportFailure("choosing a pixel format", whyNot + "; " + platform::lastError());
        format = 1;
    }
    if (!platform::setPixelFormat(gl.windowDc, format, request))
        return reportFailure("setting the pixel format", platform::lastError());
    gl.glContext = platform::createContext(gl.windowDc);
    if (!gl.glContext) return reportFailure("creating the context", platform::lastError());
    if (!platform::makeCurrent(gl.windowDc, gl.glContext))
        return reportFailure("making the context current", platform::lastError());
    return 0;
}

std::array<int, 2> maxViewportSize() {
    // Left at 0 x 0 where there is no context to answer.
    GLint dims[2] = {0, 0};
    glGetError();
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    if (glGetError() != GL_NO_ERROR) return {0, 0};
    return {dims[0], dims[1]};
}

void setProjection(int w, int h, double scale, double shiftX, double shiftY) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(-1, -1, 0);
    // A zero size (a minimised window) gives infinite factors on an empty viewport: nothing shows.
    // 2 scale / w is exactly 2 / w at scale 1.
    glScaled(2.0 * scale / static_cast<double>(w), 2.0 * scale / static_cast<double>(h), 1);
    // Only a view that was moved gets the translation: the plain one keeps its very matrix.
    if (shiftX != 0 || shiftY != 0) glTranslated(shiftX / scale, shiftY / scale, 0);
}

void enableSmoothing() {
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
}

void buildCircleList() {
    const auto vertices = circleVertices();
    circleList = glGenLists(1);
    glNewList(circleList, GL_COMPILE_AND_EXECUTE);
    // No colour before the fill: a disk takes the colour current when the list is called.
    glBegin(GL_POLYGON);
    for (const auto& v : vertices) glVertex2d(v[0], v[1]);
    glEnd();
    glColor3ub(255, 0, 0);
    glBegin(GL_LINE_LOOP);
    for (const auto& v : vertices) glVertex2d(v[0], v[1]);
    glEnd();
    glEndList();
}

void prepareSceneState() {
    buildCircleList();
    enableSmoothing();
}

void releaseGl(platform::Window& window, GlBinding& gl) {
    // The list goes while its context is still current.
    glDeleteLists(circleList, 1);
    circleList = 0;
    if (gl.glContext) {
        platform::makeCurrent(nullptr, nullptr);
        platform::deleteContext(gl.glContext);
        gl.glContext = nullptr;
    }
    if (gl.windowDc) platform::releaseDc(window, gl.windowDc);
    gl.windowDc = nullptr;
}

}  // namespace pelvanto
