// Frames that skip the disks outside the viewport against the full drawing of the same world,
// read back whole with glReadPixels: every pixel and the GL state left must be the same.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/scene.h"
#include "tests/render/crowds.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

using CullingTest = GlWindowTest;

TEST_F(CullingTest, SkippingDisksOutsideTheViewportChangesNoPixel) {
    struct Row {
        const char* name;
        int windowWidth, windowHeight;  // the client area read back
        int viewWidth, viewHeight;      // the projection drawn with
        bool giants;
        double scale;                   // window pixels per box pixel
        double shiftX = 0;              // where the view puts box point (0, 0), window pixels
        double shiftY = 0;
    };
    const Row rows[] = {
        {"the default window", 804, 592, 804, 592, false, 1},
        {"a window smaller than the box", 300, 200, 300, 200, false, 1},
        {"a projection smaller than the window", 640, 480, 400, 300, false, 1},
        {"radii larger than the window", 804, 592, 804, 592, true, 1},
        {"a box scaled down to fit the window", 804, 592, 804, 592, false, 0.4},
        {"a view zoomed in and moved by the mouse", 804, 592, 804, 592, false, 2.5, -730, -415},
        {"a view zoomed out and moved the other way", 804, 592, 804, 592, false, 0.25, 120, 66},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.windowWidth, row.windowHeight);
        setProjection(row.viewWidth, row.viewHeight, row.scale, row.shiftX, row.shiftY);
        World world;
        // The crowd at the edges of what the view shows of the box.
        const int shownWidth = int(row.viewWidth / row.scale), shownHeight = int(row.viewHeight / row.scale);
        auto disks = row.giants ? giantsAround(shownWidth, shownHeight) : crowdAtEdges(shownWidth, shownHeight, 3.5 / row.scale);
        // The edges of a moved view lie where its lower-left corner shows the box.
        for (Body& disk : disks) {
            disk.pos.x -= row.shiftX / row.scale;
            disk.pos.y -= row.shiftY / row.scale;
        }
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
        VisibleArea everything;
        everything.left = everything.bottom = -std::numeric_limits<double>::infinity();
        drawWorld(world, everything);
        glFlush();
        const auto full = readFrame(row.windowWidth, row.windowHeight);
        EXPECT_EQ(currentColour(), culledColour);

        EXPECT_EQ(frameDifference(full, culled, row.windowWidth), "");
        EXPECT_GT(greenPixels(full), 0u);
        close();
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
