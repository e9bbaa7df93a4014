// PNG through libpng's simplified API: it checks sizes and reports errors as text.

#include "image/png_file.h"

#include "files/user_files.h"

#include <png.h>

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace pelvanto {

// Carries RGBA pictures between memory and PNG data through libpng. A write by path claims the
// target, then hands over to the claimed-file overload, whose callback encodes into the stream
// that OutputFile::replace supplies. Each of these layers checks the picture's shape first, so a
// malformed one fails before a file is touched.
void flipRows(RgbaImage& image) {
    const std::size_t stride = std::size_t(image.width) * 4;
    // Height 5 swaps rows 0-4 and 1-3 and leaves row 2; height 0 swaps nothing.
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.pixels.begin() + std::ptrdiff_t(top * stride),
                         image.pixels.begin() + std::ptrdiff_t((top + 1) * stride),
                         image.pixels.begin() + std::ptrdiff_t(bottom * stride));
}

namespace {

// libpng gets a bare pointer, so a short buffer would be read past its end: 3 x 2 needs exactly 24
// bytes.
bool wellMade(const RgbaImage& image, const std::string& path, std::string& error) {
    if (image.width > 0 && image.height > 0 &&
        image.pixels.size() == std::size_t(image.width) * std::size_t(image.height) * 4)
        return true;
    error = path + ": cannot write a " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " picture";
    return false;
}

}  // namespace

bool writePng(std::FILE* out, const RgbaImage& image, std::string& error) {
    if (!wellMade(image, "the stream", error)) return false;
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = png_uint_32(image.width);
    png.height = png_uint_32(image.height);
    png.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, top row first.
    if (!png_image_write_to_stdio(&png, out, 0, image.pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

// A failed write is told by the system's reason (a full disk), which says more than libpng's.
bool writePng(OutputFile& file, const RgbaImage& image, std::string& error) {
    // Stays local: replace() builds the message from errno.
    std::string reason;
    return wellMade(image, file.path(), error) &&
           file.replace([&](std::FILE* out) { return writePng(out, image, reason); }, error);
}

bool writePng(const std::string& path, const RgbaImage& image, std::string& error) {
    OutputFile file;
    // Checked before the claim, which may create the file.
    return wellMade(image, path, error) && file.claim(path, WriteMode::Replace, error) &&
           writePng(file, image, error);
}

bool readPng(const std::string& path, RgbaImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = path + ": " + png.message;
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which depends on it.
    png.format = PNG_FORMAT_RGBA;
    image.width = int(png.width);
    image.height = int(png.height);
    image.pixels.assign(PNG_IMAGE_SIZE(png), 0);
    // A failure here leaves `image` already resized, its pixels not to be used.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace pelvanto
