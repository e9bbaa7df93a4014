#pragma once
// An OpenGL surface on a platform window: device contexts, pixel formats, rendering contexts
// and the presentation of the back buffer. Implemented over SDL2's GL functions.

namespace pelvanto::platform {

struct Window;

// A handle on a window's drawing surface, from getDc until releaseDc.
struct DeviceContext {
    Window* window = nullptr;
};

// An opaque rendering context.
struct GlContext;

// What a surface offers or is asked to offer. Sizes are bits; a request's sizes are minimums.
struct PixelFormat {
    bool doubleBuffer = false;
    bool drawToWindow = false;
    bool supportOpenGl = false;
    bool rgba = true;
    int colorBits = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
    int alphaBits = 0;
    int accumBits = 0;
    int accumRedBits = 0;
    int accumGreenBits = 0;
    int accumBlueBits = 0;
    int accumAlphaBits = 0;
    int depthBits = 0;
    int stencilBits = 0;
};

DeviceContext* getDc(Window& w);
// Returns false when `dc` is not a context of `w`; the handle is freed either way.
bool releaseDc(Window& w, DeviceContext* dc);

// The format that best meets the request: 2 when the window system can give everything asked
// for, 0 when it cannot (lastError says why).
int choosePixelFormat(DeviceContext* dc, const PixelFormat& request);
// Writes the description of `format` (1 is the basic double-buffered RGB format, 8 bits a
// channel, nothing else) into `out`. Returns the number of formats, or 0 when there is none.
int describePixelFormat(DeviceContext* dc, int format, PixelFormat* out);
// Gives the window the format; once per window. False on failure.
bool setPixelFormat(DeviceContext* dc, int format, const PixelFormat& description);

GlContext* createContext(DeviceContext* dc);
// makeCurrent(nullptr, nullptr) leaves no context current.
bool makeCurrent(DeviceContext* dc, GlContext* context);
void deleteContext(GlContext* context);
// Presents the back buffer; false when there is nothing to present on.
bool swapBuffers(DeviceContext* dc);
// Whether any rendering context is current on this thread.
bool hasCurrentContext();

}  // namespace pelvanto::platform
