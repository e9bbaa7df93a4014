// The offscreen context over EGL. The surfaceless platform needs no X server; the pbuffer
// stands in for the window's back buffer, in the window's 8-bit RGB format.

#include "render/offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>

#include "render/frame_read.h"
#include "render/gl_setup.h"
#include "render/scene.h"

namespace pelvanto {

// Opens an offscreen OpenGL context in EGL steps and renders pictures of a World into its pbuffer.
// The handles gathered on the way belong to one record, whose deleter undoes however many steps
// succeeded. A successful open leaves the context current with the scene state and projection set,
// and draw relies on both, so open must come first. The finished frame is copied out of the
// pbuffer without being presented.
struct OffscreenContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

// Handles a half-opened record too, as each handle still at its empty value is skipped. The
// context is unbound first because EGL puts off destroying one that is current.
void OffscreenContextDeleter::operator()(OffscreenContext* c) const {
    if (c->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(c->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (c->context != EGL_NO_CONTEXT) eglDestroyContext(c->display, c->context);
        if (c->surface != EGL_NO_SURFACE) eglDestroySurface(c->display, c->surface);
        eglTerminate(c->display);
    }
    delete c;
}

namespace {

// Must run before any further EGL call, since eglGetError reports only the latest call's result
// and then resets it. A failed allocation, for example, reads 0x3003.
std::string eglFailure(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string("offscreen OpenGL: ") + step + " failed (EGL error " + code + ")";
}

}  // namespace

bool OffscreenCanvas::open(int w, int h, std::string& error) {
    std::unique_ptr<OffscreenContext, OffscreenContextDeleter> c(new OffscreenContext);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "offscreen OpenGL: EGL has no platform displays (EGL_EXT_platform_base)";
        return false;
    }
    c->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (c->display == EGL_NO_DISPLAY) {
        error = eglFailure("opening the surfaceless display");
        return false;
    }
    if (!eglInitialize(c->display, nullptr, nullptr)) {
        // Makes the deleter skip its EGL calls, as this display was never initialised. No EGL call
        // comes between, so the error code is still there to report.
        c->display = EGL_NO_DISPLAY;
        error = eglFailure("initialising EGL");
        return false;
    }
    // The window's colour format: 8 bits of red, green and blue, no alpha.
    const EGLint configWanted[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                   EGL_RED_SIZE,        8,               EGL_GREEN_SIZE,      8,
                                   EGL_BLUE_SIZE,       8,               EGL_ALPHA_SIZE,      0,
                                   EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    // Finding no match still counts as success in EGL, so the count is checked too; the message
    // then carries the success code 0x3000.
    if (!eglChooseConfig(c->display, configWanted, &config, 1, &configs) || configs < 1) {
        error = eglFailure("choosing an 8-bit RGB pbuffer format");
        return false;
    }
    const EGLint surfaceSize[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    c->surface = eglCreatePbufferSurface(c->display, config, surfaceSize);
    if (c->surface == EGL_NO_SURFACE) {
        error = eglFailure(("making a " + std::to_string(w) + " x " + std::to_string(h) + " surface").c_str());
        return false;
    }
    // EGL creates contexts for OpenGL ES unless told otherwise, so this has to precede
    // eglCreateContext.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = eglFailure("choosing desktop OpenGL");
        return false;
    }
    c->context = eglCreateContext(c->display, config, EGL_NO_CONTEXT, nullptr);
    if (c->context == EGL_NO_CONTEXT) {
        error = eglFailure("creating the context");
        return false;
    }
    if (!eglMakeCurrent(c->display, c->surface, c->surface, c->context)) {
        error = eglFailure("making the context current");
        return false;
    }
    // Ownership passes to the canvas only after the last step that can fail; until here an early
    // return releases the partial record.
    context = std::move(c);
    width = w;
    height = h;
    drawnOnce = false;
    prepareSceneState();
    setProjection(width, height);
    return true;
}

RgbaImage OffscreenCanvas::draw(const World& world, const OverlayOptions& overlays, const TrailHistory& trails) {
    // The window's first frame still draws its walls smoothed; every later one does not.
    if (!drawnOnce) drawWorld(world);
    // Cleared by open, because a new context starts with line smoothing on again.
    drawnOnce = true;
    const VisibleArea area = viewportArea();
    drawWorld(world, area);
    drawOverlays(world, overlays, trails, area);
    return readFramePixels(width, height);
}

}  // namespace pelvanto
