// Frames that skip the disks outside the viewport against the full drawing of the same world,
// read back whole with glReadPixels: every pixel and the GL state left must be the same.

#include <cmath>
#include <string>
#include <vector>

#include "render/scene.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

// Disks of several radii just inside, on and just outside every edge and corner of a
// width x height area, a fraction of a pixel apart, so that a cut too tight loses a pixel.
// `beyond`: how far past a disk's radius the crowd reaches, in box pixels.
std::vector<Body> crowdAtEdges(double width, double height, double beyond) {
    std::vector<Body> disks;
    const double radii[] = {0.6, 4, 15.25, -9};  // a negative radius draws like its size
    for (const double radius : radii) {
        const double r = std::fabs(radius);
        for (double o = -r - beyond; o <= r + beyond; o += beyond / 5) {
            const double lo = -o, hiX = width + o, hiY = height + o;
            for (const double along : {0.35, 0.5, 0.8}) {
                disks.push_back(ballAt(lo, height * along, radius));
                disks.push_back(ballAt(hiX, height * along, radius));
                disks.push_back(ballAt(width * along, lo, radius));
                disks.push_back(ballAt(width * along, hiY, radius));
            }
            disks.push_back(ballAt(lo, lo, radius));
            disks.push_back(ballAt(hiX, lo, radius));
            disks.push_back(ballAt(lo, hiY, radius));
            disks.push_back(ballAt(hiX, hiY, radius));
        }
    }
    return disks;
}

// Disks far wider than the area, centred outside it, their rims passing just inside or just
// outside its edges or covering it whole.
std::vector<Body> giantsAround(double width, double height) {
    std::vector<Body> disks;
    for (const double r : {1000.0, 1.0e5}) {
        for (const double gap : {-1.5, -0.5, 0.3, 1.2, 2.5}) {
            disks.push_back(ballAt(-r - gap, height / 2, r));
            disks.push_back(ballAt(width + r + gap, height / 3, r));
            disks.push_back(ballAt(width / 2, -r - gap, r));
            disks.push_back(ballAt(width / 3, height + r + gap, r));
        }
    }
    disks.push_back(ballAt(width / 2, height / 2, 5 * (width + height)));  // covers everything
    return disks;
}

class CullingTest : public GlWindowTest {
protected:
    std::vector<unsigned char> readFrame(int width, int height) {
        std::vector<unsigned char> frame(std::size_t(width) * std::size_t(height) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }

    static std::vector<float> currentColour() {
        std::vector<float> c(4);
        glGetFloatv(GL_CURRENT_COLOR, c.data());
        return c;
    }
};

TEST_F(CullingTest, SkippingDisksOutsideTheViewportChangesNoPixel) {
    struct Row {
        const char* name;
        int windowWidth, windowHeight;  // the client area read back
        int viewWidth, viewHeight;      // the projection drawn with
        bool giants;
        double scale;                   // window pixels per box pixel
    };
    const Row rows[] = {
        {"the default window", 804, 592, 804, 592, false, 1},
        {"a window smaller than the box", 300, 200, 300, 200, false, 1},
        {"a projection smaller than the window", 640, 480, 400, 300, false, 1},
        {"radii larger than the window", 804, 592, 804, 592, true, 1},
        {"a box scaled down to fit the window", 804, 592, 804, 592, false, 0.4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.windowWidth, row.windowHeight);
        setProjection(row.viewWidth, row.viewHeight, row.scale);
        World world;
        // The crowd at the edges of what the view shows of the box.
        const int shownWidth = int(row.viewWidth / row.scale), shownHeight = int(row.viewHeight / row.scale);
        const auto disks = row.giants ? giantsAround(shownWidth, shownHeight) : crowdAtEdges(shownWidth, shownHeight, 3.5 / row.scale);
        // Chains end on disks outside the view, which must leave the colour a drawn one leaves.
        world.chains.emplace_back();
        buildChain(world.chains.back(), int(disks.size() / 2), false);
        std::size_t i = 0;
        for (Node& node : world.chains.back()) node.pos = disks[i++].pos;
        for (; i < disks.size(); ++i) world.balls.push_back(disks[i]);
        world.balls.push_back(ballAt(-50, -50, 6));

        drawScene(world, nullptr);
        const auto culled = readFrame(row.windowWidth, row.windowHeight);
        const auto culledColour = currentColour();
        // The full drawing: the same frame with every disk drawn, from the same GL state (the
        // first chain of a frame turns line smoothing off for good).
        glEnable(GL_LINE_SMOOTH);
        glClear(GL_COLOR_BUFFER_BIT);
        drawWorld(world, VisibleArea());
        glFlush();
        const auto full = readFrame(row.windowWidth, row.windowHeight);
        EXPECT_EQ(currentColour(), culledColour);

        std::size_t differing = 0, firstDiffering = 0;
        for (std::size_t p = 0; p < full.size(); p += 4)
            if (std::equal(&full[p], &full[p] + 3, &culled[p]) == false && differing++ == 0) firstDiffering = p / 4;
        EXPECT_EQ(differing, 0u) << "first at x " << firstDiffering % std::size_t(row.windowWidth) << ", y "
                                 << firstDiffering / std::size_t(row.windowWidth) << ": " << int(full[4 * firstDiffering]) << " "
                                 << int(full[4 * firstDiffering + 1]) << " " << int(full[4 * firstDiffering + 2])
                                 << " drawn " << int(culled[4 * firstDiffering]) << " "
                                 << int(culled[4 * firstDiffering + 1]) << " " << int(culled[4 * firstDiffering + 2]);
        // The fixture shows something of the disks at all: not a blank frame against a blank.
        std::size_t lit = 0;
        for (std::size_t p = 0; p < full.size(); p += 4) lit += full[p + 1] == 255;
        EXPECT_GT(lit, 0u);
        releaseGl(window, gl);
        platform::destroyWindow(window);
        window = platform::Window{};
    }
}

TEST(DiskCanTouch, KeepsEveryDiskThatReachesTheAreaAndWhatCannotBeDecided) {
    const VisibleArea area{800, 600};
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* name;
        double x, y, radius;
        bool kept;
    };
    const Row rows[] = {
        {"inside", 400, 300, 6, true},
        {"rim one pixel left of the area", -7, 300, 6, true},
        {"well left of the area", -20, 300, 6, false},
        {"above the area", 400, 620, 6, false},
        {"a giant whose rim reaches in", -1000, 300, 1000.5, true},
        {"a giant wholly outside", -1010, 300, 1000, false},
        {"a negative radius reaches as far as a positive one", -7, 300, -6, true},
        {"a NaN position is drawn as before", nan, 300, 6, true},
        {"a NaN radius is drawn as before", -20, 300, nan, true},
        {"an infinite radius", -1e9, 300, inf, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(diskCanTouch(ballAt(row.x, row.y, row.radius), area), row.kept);
    }
}

}  // namespace
}  // namespace pelvanto
