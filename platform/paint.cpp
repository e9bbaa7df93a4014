// The paint cycle and the drawing of an icon into the window's GL surface.

#include <GL/gl.h>
#include <SDL.h>

#include <algorithm>
#include <string>

#include "platform/window.h"

namespace pelvanto::platform {

PaintCycle beginPaint(Window& w) {
    trace("beginPaint");
    PaintCycle paint;
    paint.window = &w;
    w.invalid = false;
    if (w.eraseDue) {
        w.eraseDue = false;
        Message erase;
        erase.type = MessageType::EraseBkgnd;
        erase.paint = &paint;
        paint.erased = sendMessage(w, erase) != 0;
    }
    return paint;
}

void endPaint(PaintCycle& paint) {
    trace("endPaint");
    if (paint.drew && paint.window && paint.window->sdl) SDL_GL_SwapWindow(paint.window->sdl);
    paint.drew = false;
}

void drawIcon(PaintCycle& paint, int x, int y, const Icon& icon) {
    trace("drawIcon " + std::to_string(x) + " " + std::to_string(y));
    if (!paint.window) return;
    const int size = systemMetric(Metric::IconWidth);
    const IconImage* img = icon.image(size);
    const Rect client = clientRect(*paint.window);
    if (!img || img->size <= 0 || !SDL_GL_GetCurrentContext()) return;
    const int cw = client.width();
    const int ch = client.height();
    // Only the part inside the client area is drawn; a minimised window has none.
    const int x0 = std::max(x, 0);
    const int y0 = std::max(y, 0);
    const int x1 = std::min(x + img->size, cw);
    const int y1 = std::min(y + img->size, ch);
    if (x0 >= x1 || y0 >= y1) return;

    glPushAttrib(GL_VIEWPORT_BIT | GL_TRANSFORM_BIT | GL_CURRENT_BIT | GL_PIXEL_MODE_BIT |
                 GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glViewport(0, 0, cw, ch);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, img->size);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0 - x);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, y0 - y);
    // Image rows run from the top, GL's from the bottom: draw downwards from the top edge.
    glPixelZoom(1.0f, -1.0f);
    glRasterPos2d(2.0 * x0 / cw - 1.0, 1.0 - 2.0 * y0 / ch);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawPixels(x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
    paint.drew = true;
}

}  // namespace pelvanto::platform
