// Pixel formats, rendering contexts and presentation over SDL2's GL functions.
//
// SDL fixes a window's pixel format when the window is made, so setPixelFormat makes the
// window again with the format's attributes while it is still hidden, and drops the first.

#include "platform/gl_surface.h"

#include <SDL.h>

#include <string>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace pelvanto::platform {

namespace {

// The format every GL driver offers: double-buffered RGB, 8 bits a channel, nothing else.
PixelFormat basicFormat() {
    PixelFormat f;
    f.doubleBuffer = true;
    f.drawToWindow = true;
    f.supportOpenGl = true;
    // The 24 is the sum of the three 8-bit channels. The fields not set here keep their defaults:
    // rgba true, and no alpha, accumulation, depth or stencil bits.
    f.colorBits = 24;
    f.redBits = f.greenBits = f.blueBits = 8;
    return f;
}

// SDL keeps GL attributes as global state and reads them when a GL window is created, so this has
// to run just before SDL_CreateWindow. The totals colorBits and accumBits are not passed on; only
// the sizes of the single channels count.
void applyAttributes(const PixelFormat& f) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, f.doubleBuffer ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, f.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, f.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, f.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, f.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, f.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, f.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, f.accumRedBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, f.accumGreenBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, f.accumBlueBits);
    SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, f.accumAlphaBits);
}

// The tests run from left to right, so a null handle is answered with false and never
// dereferenced.
bool hasWindow(DeviceContext* dc) { return dc && dc->window && dc->window->sdl; }

// Whether the window system can make a GL window with the format, tried on a hidden 1 x 1.
bool canMake(const PixelFormat& f) {
    applyAttributes(f);
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    // Nothing else is called on SDL here, so callers can still read the reason with SDL_GetError.
    if (!probe) return false;
    SDL_DestroyWindow(probe);
    return true;
}

}  // namespace

// The caller owns the handle and gives it back through releaseDc, which also takes it off the
// window's count.
DeviceContext* getDc(Window& w) {
    trace("getDc");
    ++w.dcCount;
    return new DeviceContext{&w};
}

bool releaseDc(Window& w, DeviceContext* dc) {
    trace("releaseDc");
    if (!dc) return false;
    // Compared before the delete, since the handle cannot be read afterwards. A handle of another
    // window leaves w's count as it was.
    const bool ours = dc->window == &w;
    if (ours) --w.dcCount;
    delete dc;
    return ours;
}

// The request is only tried, not stored: the result 2 carries no sizes, so the caller hands them
// over again as setPixelFormat's description.
int choosePixelFormat(DeviceContext* dc, const PixelFormat& request) {
    trace("choosePixelFormat");
    if (!hasWindow(dc)) {
        setError("the device context has no window");
        return 0;
    }
    if (!request.supportOpenGl || !request.drawToWindow || !request.rgba) {
        setError("only RGBA OpenGL formats that draw to a window exist");
        return 0;
    }
    if (!canMake(request)) {
        setError(std::string("no GL visual has the requested sizes (") + SDL_GetError() + ")");
        return 0;
    }
    return 2;
}

int describePixelFormat(DeviceContext* dc, int format, PixelFormat* out) {
    trace("describePixelFormat " + std::to_string(format));
    if (!hasWindow(dc)) {
        setError("the device context has no window");
        return 0;
    }
    // Format 2 stands for whatever was requested, so it has no fixed description to give.
    if (format != 1) {
        setError("pixel format " + std::to_string(format) + " cannot be described");
        return 0;
    }
    if (!canMake(basicFormat())) {
        setError(std::string("not even a basic GL visual is available (") + SDL_GetError() + ")");
        return 0;
    }
    // A null out is allowed, for a caller that only wants the number of formats. On the failures
    // above, out is left untouched.
    if (out) *out = basicFormat();
    return 2;
}

bool setPixelFormat(DeviceContext* dc, int format, const PixelFormat& description) {
    trace("setPixelFormat " + std::to_string(format));
    if (!hasWindow(dc)) {
        setError("the device context has no window");
        return false;
    }
    Window& w = *dc->window;
    if (w.pixelFormatSet) {
        setError("the window already has a pixel format");
        return false;
    }
    // The number is only checked for range; for 1 and 2 alike the attributes come from the
    // description.
    if (format < 1 || format > 2) {
        setError("pixel format " + std::to_string(format) + " does not exist");
        return false;
    }
    applyAttributes(description);
    const Rect place = screenClientRect(w);
    // sdlWindowFlags adds SDL_WINDOW_OPENGL only when this is set, so it must come before the
    // window is made. A failure takes it back, which leaves the window free for another attempt.
    w.pixelFormatSet = true;
    SDL_Window* gl = SDL_CreateWindow(w.tmpl.caption.c_str(), place.left, place.top, place.width(),
                                      place.height(), sdlWindowFlags(w));
    if (!gl) {
        w.pixelFormatSet = false;
        setError(std::string("SDL_CreateWindow with an OpenGL surface failed: ") + SDL_GetError());
        return false;
    }
    // The old window goes only once its successor exists, so after a failure w.sdl is still
    // usable. The id and the icon belong to the SDL window and have to be renewed with it.
    SDL_DestroyWindow(w.sdl);
    w.sdl = gl;
    w.sdlId = SDL_GetWindowID(gl);
    applyIcon(w);
    return true;
}

GlContext* createContext(DeviceContext* dc) {
    trace("createContext");
    if (!hasWindow(dc) || !dc->window->pixelFormatSet) {
        setError("the window has no OpenGL pixel format");
        return nullptr;
    }
    // SDL also makes the new context current, and the swap interval set below applies to the
    // current context.
    SDL_GLContext context = SDL_GL_CreateContext(dc->window->sdl);
    if (!context) {
        setError(std::string("SDL_GL_CreateContext failed: ") + SDL_GetError());
        return nullptr;
    }
    // Frames are paced by the timer alone, never by the display's refresh.
    SDL_GL_SetSwapInterval(0);
    // GlContext is never defined here: the pointer is SDL's own handle under another type, cast
    // back in makeCurrent and deleteContext.
    return static_cast<GlContext*>(context);
}

bool makeCurrent(DeviceContext* dc, GlContext* context) {
    trace(context ? "makeCurrent" : "makeCurrent none");
    // Without a context the device context is ignored, so both may be null.
    if (!context) return SDL_GL_MakeCurrent(nullptr, nullptr) == 0;
    if (!hasWindow(dc)) {
        setError("the device context has no window");
        return false;
    }
    if (SDL_GL_MakeCurrent(dc->window->sdl, static_cast<SDL_GLContext>(context)) != 0) {
        setError(std::string("SDL_GL_MakeCurrent failed: ") + SDL_GetError());
        return false;
    }
    return true;
}

void deleteContext(GlContext* context) {
    trace("deleteContext");
    if (context) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

bool hasCurrentContext() { return SDL_GL_GetCurrentContext() != nullptr; }

bool swapBuffers(DeviceContext* dc) {
    trace("swapBuffers");
    if (!hasWindow(dc) || !dc->window->pixelFormatSet) return false;
    // SDL_GL_SwapWindow returns nothing, so true means that the swap was asked for.
    SDL_GL_SwapWindow(dc->window->sdl);
    return true;
}

}  // namespace pelvanto::platform
