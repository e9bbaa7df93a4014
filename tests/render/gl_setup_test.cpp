// The context set-up against Mesa: the pixel format, its fallback, failure and teardown.

#include <string>
#include <vector>

#include "platform/gl_surface.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

// Checks what GL and the platform layer report after a normal set-up, a refused pixel format, a
// set-up that cannot succeed and a teardown. The fixture's TearDown calls releaseGl after each of
// its tests, even where the binding was never filled or is already released. The test outside the
// fixture has to release its own device context.
TEST_F(GlWindowTest, SetUpGivesADoubleBufferedRgbContextWithTheUnitProjection) {
    open(804, 592);
    EXPECT_NE(gl.glContext, nullptr);
    EXPECT_NE(circleList, 0u);
    EXPECT_EQ(glIsList(circleList), GL_TRUE);
    GLboolean doubleBuffered = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffered);
    EXPECT_EQ(doubleBuffered, GL_TRUE);
    GLint bits[3] = {0, 0, 0};
    glGetIntegerv(GL_RED_BITS, &bits[0]);
    glGetIntegerv(GL_GREEN_BITS, &bits[1]);
    glGetIntegerv(GL_BLUE_BITS, &bits[2]);
    EXPECT_EQ(bits[0], 8);
    EXPECT_EQ(bits[1], 8);
    EXPECT_EQ(bits[2], 8);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ((std::vector<GLint>(viewport, viewport + 4)), (std::vector<GLint>{0, 0, 804, 592}));
    // Box point (x, y) goes to clip (2x/w - 1, 2y/h - 1): the modelview does it all.
    GLdouble m[16];
    // The matrix comes back column by column, so m[0] and m[5] are the x and y scales and m[12]
    // and m[13] the translation. At x = 804 the sum is 804 * 2 / 804 - 1 = 1, the right edge of
    // clip space.
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // GL keeps matrices in single precision.
    EXPECT_NEAR(m[0], 2.0 / 804, 1e-9);
    EXPECT_NEAR(m[5], 2.0 / 592, 1e-9);
    EXPECT_EQ(m[12], -1.0);
    EXPECT_EQ(m[13], -1.0);
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    for (int i = 0; i < 16; ++i) {
        // Indices 0, 5, 10 and 15 are the diagonal.
        EXPECT_EQ(m[i], i % 5 == 0 ? 1.0 : 0.0) << "projection stays the identity";
    }
}

TEST_F(GlWindowTest, RefusedRequestFallsBackToTheBasicFormat) {
    // The window is made here and not by open, whose initGl would already have used up the one
    // chance to set its format.
    platform::WindowTemplate t;
    t.caption = "format test";
    t.clientWidth = 64;
    t.clientHeight = 64;
    ASSERT_TRUE(platform::createWindow(window, t)) << platform::lastError();
    platform::DeviceContext* dc = platform::getDc(window);
    platform::PixelFormat impossible = pixelFormatRequest();
    impossible.depthBits = 64;
    impossible.accumRedBits = impossible.accumGreenBits = impossible.accumBlueBits = 64;
    EXPECT_EQ(platform::choosePixelFormat(dc, impossible), 0);
    EXPECT_NE(platform::lastError().find("requested"), std::string::npos) << platform::lastError();
    // Starting from the impossible values shows that the description overwrites them: depthBits
    // must go from 64 to 0.
    platform::PixelFormat described = impossible;
    ASSERT_NE(platform::describePixelFormat(dc, 1, &described), 0) << platform::lastError();
    EXPECT_TRUE(described.doubleBuffer);
    EXPECT_EQ(described.redBits, 8);
    EXPECT_EQ(described.depthBits, 0);
    EXPECT_TRUE(platform::setPixelFormat(dc, 1, described)) << platform::lastError();
    EXPECT_FALSE(platform::setPixelFormat(dc, 1, described)) << "a window's format is set once";
    platform::GlContext* context = platform::createContext(dc);
    ASSERT_NE(context, nullptr) << platform::lastError();
    EXPECT_TRUE(platform::makeCurrent(dc, context));
    EXPECT_TRUE(platform::makeCurrent(nullptr, nullptr));
    platform::deleteContext(context);
    EXPECT_TRUE(platform::releaseDc(window, dc));
}

TEST(InitGl, FailureIsReportedInOneLineAndTeardownStillReleasesTheDeviceContext) {
    platform::Window window;  // never made: there is no surface to put a context on
    GlBinding gl;
    testing::internal::CaptureStderr();
    EXPECT_EQ(initGl(window, gl), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The device context is taken before the format is chosen and stays in the binding after the
    // failure, so releaseGl is still needed to bring dcCount back to 0.
    EXPECT_NE(gl.windowDc, nullptr);
    EXPECT_EQ(gl.glContext, nullptr);
    EXPECT_EQ(window.dcCount, 1);
    EXPECT_EQ(err.find("pelvanto: OpenGL set-up failed at choosing a pixel format: "), 0u) << err;
    EXPECT_NE(err.find("no window"), std::string::npos) << err;
    EXPECT_NE(err.find("running without a picture"), std::string::npos) << err;
    // The first newline must also be the last character.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line";
    releaseGl(window, gl);
    EXPECT_EQ(window.dcCount, 0);
    EXPECT_EQ(gl.windowDc, nullptr);
}

TEST_F(GlWindowTest, TeardownDeletesTheListThenTheContextThenTheDeviceContext) {
    open(64, 64);
    // Copied so that the checks below do not depend on what releaseGl leaves in circleList.
    const GLuint list = circleList;
    std::vector<std::string> calls;
    platform::setTraceHook([&](std::string_view line) {
        // The list must be gone while its context is still current.
        if (line == "makeCurrent none") {
            EXPECT_EQ(glIsList(list), GL_FALSE);
        }
        calls.emplace_back(line);
    });
    releaseGl(window, gl);
    // The hook refers to locals of this test, and TearDown calls releaseGl again once they are
    // gone.
    platform::setTraceHook(nullptr);
    // glIsList is false for 0 as well, so the check in the hook means something only for a real
    // list.
    EXPECT_NE(list, 0u);
    EXPECT_EQ(calls, (std::vector<std::string>{"makeCurrent none", "deleteContext", "releaseDc"}));
    EXPECT_EQ(window.dcCount, 0);
    EXPECT_EQ(gl.glContext, nullptr);
}

}  // namespace
}  // namespace pelvanto
