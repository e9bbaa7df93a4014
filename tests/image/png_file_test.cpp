// PNG files: what is written reads back pixel for pixel, and failures say where.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "image/png_file.h"

namespace pelvanto {
namespace {

// Sends small generated images through writePng, readPng and flipRows and compares the bytes in
// memory, then gives the two file functions a path or an image they must reject. gradient supplies
// the pixels, and both functions report through the same error string.
RgbaImage gradient(int w, int h) {
    RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4)};
    // The pixel index i / 4 is added so neighbouring pixels differ: pixel 0 holds 0, 7, 14, 21 and
    // pixel 1 holds 29, 36, 43, 50. The cast keeps the low 8 bits, so byte 59 of a 5 x 3 image,
    // 427, becomes 171.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = std::uint8_t(i * 7 + i / 4);
    return image;
}

TEST(PngFile, WritesWhatReadsBackExactly) {
    const std::string path = testing::TempDir() + "png_file_roundtrip.png";
    const RgbaImage image = gradient(5, 3);
    std::string error;
    ASSERT_TRUE(writePng(path, image, error)) << error;
    RgbaImage back;
    ASSERT_TRUE(readPng(path, back, error)) << error;
    EXPECT_EQ(back.width, 5);
    EXPECT_EQ(back.height, 3);
    EXPECT_EQ(back.pixels, image.pixels);
    std::remove(path.c_str());
}

TEST(PngFile, FlipRowsReversesRowOrderAndKeepsEachRow) {
    RgbaImage image = gradient(2, 3);
    const RgbaImage original = image;
    flipRows(image);
    // A row is 2 pixels of 4 bytes, so 8 bytes: row 0 must equal the old row 2, and row 1 stays
    // put.
    for (int row = 0; row < 3; ++row)
        for (int b = 0; b < 8; ++b)
            EXPECT_EQ(image.pixels[std::size_t(row * 8 + b)], original.pixels[std::size_t((2 - row) * 8 + b)]);
}

TEST(PngFile, FailuresNameThePathAndLeaveNoFile) {
    std::string error;
    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", gradient(2, 2), error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
    const std::string empty = testing::TempDir() + "png_file_empty.png";
    EXPECT_FALSE(writePng(empty, RgbaImage{}, error));
    EXPECT_EQ(std::fopen(empty.c_str(), "rb"), nullptr);
    RgbaImage back;
    EXPECT_FALSE(readPng("/nonexistent-folder/x.png", back, error));
}

}  // namespace
}  // namespace pelvanto
