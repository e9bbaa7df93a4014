// Reads the frame back for saving as PNG.

#include "render/frame_read.h"

#include <GL/gl.h>

namespace pelvanto {

RgbaImage readFramePixels(int w, int h) {
    RgbaImage image;
    if (w <= 0 || h <= 0) return image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPopClientAttrib();
    // The surface has no alpha channel worth keeping: the window shows every pixel opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) image.pixels[i] = 255;
    flipRows(image);
    return image;
}

}  // namespace pelvanto
