#pragma once
// The window's pixels as the frame being drawn holds them, read back with glReadPixels.

#include "image/png_file.h"

namespace pelvanto {

// The back buffer's w x h pixels from the lower-left corner, rows top to bottom, alpha 255;
// read before the frame is presented. Empty for a zero size.
RgbaImage readFramePixels(int w, int h);

}  // namespace pelvanto
