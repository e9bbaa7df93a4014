#pragma once
// A hidden platform window with a current GL context, set up as the main window sets it up,
// and reading pixels back from the frame just drawn.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "config/constants.h"
#include "platform/window.h"
#include "render/gl_setup.h"
#include "sim/world.h"

namespace pelvanto {

using Rgb = std::array<int, 3>;

class GlWindowTest : public ::testing::Test {
protected:
    platform::Window window;
    GlBinding gl;

    // A window of the given client size, with the context, circle list, smoothing and projection.
    void open(int width, int height) {
        platform::WindowTemplate t;
        t.caption = "render test";
        t.clientWidth = width;
        t.clientHeight = height;
        ASSERT_TRUE(platform::createWindow(window, t)) << platform::lastError();
        ASSERT_EQ(initGl(window, gl), 0) << platform::lastError();
        buildCircleList();
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        glEnable(GL_POLYGON_SMOOTH);
        setProjection(width, height);
    }

    void TearDown() override {
        releaseGl(window, gl);
        platform::destroyWindow(window);
        constants = Constants{};
    }

    // The colour of window pixel (x, y) from the lower-left corner, in the buffer drawn into.
    static Rgb pixel(int x, int y, GLenum buffer = GL_BACK) {
        unsigned char p[3] = {0, 0, 0};
        glReadBuffer(buffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }

    // The whole back buffer, RGBA rows from the bottom.
    static std::vector<unsigned char> readFrame(int width, int height) {
        std::vector<unsigned char> frame(std::size_t(width) * std::size_t(height) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }

    // Empty when every pixel has the same red, green and blue in both frames; else how many
    // differ and the first of them.
    static std::string frameDifference(const std::vector<unsigned char>& expected,
                                       const std::vector<unsigned char>& drawn, int width) {
        std::size_t differing = 0, first = 0;
        for (std::size_t p = 0; p < expected.size(); p += 4)
            if (!std::equal(&expected[p], &expected[p] + 3, &drawn[p]) && differing++ == 0) first = p / 4;
        if (differing == 0) return "";
        auto rgb = [first](const std::vector<unsigned char>& f) {
            return std::to_string(f[4 * first]) + " " + std::to_string(f[4 * first + 1]) + " " +
                   std::to_string(f[4 * first + 2]);
        };
        return std::to_string(differing) + " pixels differ, the first at x " + std::to_string(first % std::size_t(width)) +
               ", y " + std::to_string(first / std::size_t(width)) + ": " + rgb(expected) + " drawn " + rgb(drawn);
    }

    // Pixels in full green, as every ball's fill has: not a blank frame against a blank.
    static std::size_t greenPixels(const std::vector<unsigned char>& frame) {
        std::size_t lit = 0;
        for (std::size_t p = 0; p < frame.size(); p += 4) lit += frame[p + 1] == 255;
        return lit;
    }

    // Ends the window opened last, so that a test can open another.
    void close() {
        releaseGl(window, gl);
        platform::destroyWindow(window);
        window = platform::Window{};
    }

    static std::vector<float> currentColour() {
        std::vector<float> c(4);
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
};

inline std::string show(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

// A ball of mass 50 at box point (x, y).
inline Body ballAt(double x, double y, double radius = 15) {
    Body b;
    b.pos = {x, y, 0};
    b.radius = radius;
    b.mass = 50;
    return b;
}

// The background: 0.2 of full red and blue.
constexpr Rgb background{51, 0, 51};
constexpr Rgb yellow{255, 255, 0};
constexpr Rgb green{0, 255, 0};
constexpr Rgb red{255, 0, 0};
constexpr Rgb cyan{0, 255, 255};

}  // namespace pelvanto
