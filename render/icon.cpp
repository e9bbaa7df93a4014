// The application icon drawn with glDrawPixels, every GL state it changes restored after.

#include "render/icon.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "platform/gl_surface.h"

namespace pelvanto {

void drawIcon(platform::PaintCycle& paint, int x, int y, const platform::Icon& icon) {
    platform::trace("drawIcon " + std::to_string(x) + " " + std::to_string(y));
    if (!paint.window) return;
    const int size = platform::systemMetric(platform::Metric::IconWidth);
    const platform::IconImage* img = icon.image(size);
    const platform::Rect client = platform::clientRect(*paint.window);
    if (!img || img->size <= 0 || !platform::hasCurrentContext()) return;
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

}  // namespace pelvanto
