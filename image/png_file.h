#pragma once
// Writing pictures as PNG files with libpng: window frames, offscreen renders and icons.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pelvanto {

class OutputFile;

// An 8-bit RGBA picture, rows top to bottom, 4 bytes a pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// Turns rows read bottom to top (as glReadPixels gives them) into top-to-bottom order.
void flipRows(RgbaImage& image);

// Writes `image` as a PNG into `out`; false, with `error` as libpng's reason, when it cannot.
bool writePng(std::FILE* out, const RgbaImage& image, std::string& error);

// Writes `image` into the claimed file, which replaceFile's rules then replace (or, a device or
// a FIFO, take it in place). On failure returns false and sets `error` to a reason that names
// the path; the file there is as it was, and nothing the program did not make is removed.
bool writePng(OutputFile& file, const RgbaImage& image, std::string& error);
// The same for `path`, claimed and written in one call.
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);

// Reads an 8-bit RGB or RGBA PNG back as RGBA; for tests and tools that compare pictures.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

}  // namespace pelvanto
