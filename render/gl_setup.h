#pragma once
// The GL context on the main window, the 1:1 mapping of box pixels to window pixels and the
// unit circle that every disk is drawn with.

#include <GL/gl.h>

#include <array>

#include "platform/gl_surface.h"

namespace pelvanto {

namespace platform {
struct Window;
}

// The rendering handles a window holds; none until initGl sets them.
struct GlBinding {
    platform::DeviceContext* windowDc = nullptr;
    platform::GlContext* glContext = nullptr;
};

// The display list of the unit circle; 0 until buildCircleList.
extern GLuint circleList;

// Vertices of the unit circle: (sin a, cos a) for a = 0, 0.5, ... 6.0, so the edge that
// closes it spans only 2 pi - 6 radians.
constexpr int circleVertexCount = 13;
std::array<std::array<double, 2>, circleVertexCount> circleVertices();

// The pixel format asked for: double-buffered RGBA, 8 bits a channel, 32-bit depth,
// 8-bit stencil and 64-bit accumulation (the last three unused).
platform::PixelFormat pixelFormatRequest();

// Binds a rendering context to the window and makes it current. 0 on success, 1 on failure,
// which is reported on standard error with the platform's reason.
int initGl(platform::Window& window, GlBinding& gl);

// The largest drawing area the current context takes (GL_MAX_VIEWPORT_DIMS); 0 x 0 without
// a context. Windows are kept within it: a larger one crashes software rasterisers.
std::array<int, 2> maxViewportSize();

// Viewport and matrices for a w x h drawing area: box point (x, y) lands on window pixel
// (scale x + shiftX, scale y + shiftY) from the lower-left corner whatever the size; 1:1 and
// unshifted unless asked.
void setProjection(int w, int h, double scale = 1.0, double shiftX = 0, double shiftY = 0);

// Smooth lines, points and polygons, as every frame starts with.
void enableSmoothing();

// Compiles the unit circle, filled in the current colour with a red rim, into circleList,
// drawing it once as it compiles. Needs a current context.
void buildCircleList();

// The state every frame is drawn with: the circle list and smoothing of lines, points and
// polygons (the first chain drawn switches line smoothing off for good). Needs a current context.
void prepareSceneState();

// Deletes the circle list, releases and deletes the context and releases the device context,
// in that order, and clears the handles. Before the window is destroyed.
void releaseGl(platform::Window& window, GlBinding& gl);

}  // namespace pelvanto
