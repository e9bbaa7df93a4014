#pragma once
// Writing pictures as PNG files with libpng: window frames, offscreen renders and icons.

#include <cstdint>
#include <string>
#include <vector>

namespace pelvanto {

// An 8-bit RGBA picture, rows top to bottom, 4 bytes a pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Turns rows read bottom to top (as glReadPixels gives them) into top-to-bottom order.
void flipRows(RgbaImage& image);

// Writes `image` to `path`, replacing any file there. On failure returns false and sets
// `error` to a reason that names the path; a partly written file is removed.
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);

// Reads an 8-bit RGB or RGBA PNG back as RGBA; for tests and tools that compare pictures.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace pelvanto
