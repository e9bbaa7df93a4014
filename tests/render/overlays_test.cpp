// The overlays read back from real Mesa frames: drawn over the world where asked, nowhere when
// off, and leaving nothing behind that a later plain frame would show.

#include <cmath>
#include <string>

#include "render/overlays.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

constexpr Rgb white{255, 255, 255};

TEST(OverlayScale, NiceStepsAtMostTheValue) {
    const double cases[][2] = {{1, 1}, {0.45, 0.2}, {7, 5}, {19.9, 10}, {20, 20}, {0.0031, 0.002}, {0, 0}, {-3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_NEAR(niceScale(c[0]), c[1], 1e-12 * c[1]);
    }
}

TEST(Trails, KeepTheLastTicksAndStartAgainForAnotherHeldBody) {
    World world;
    world.balls.push_back(ballAt(0, 0));
    world.balls.push_back(ballAt(0, 0));
    indexBodies(world);
    TrailHistory t;
    for (int k = 0; k < trailTicks + 5; ++k) {
        world.balls[0].pos.x = k;
        if (k == trailTicks) world.dragged = &world.balls[1];
        t.record(world);
    }
    EXPECT_EQ(t.filled, trailTicks);
    EXPECT_EQ(t.heldFilled, 5);
    // The newest place is the last recorded, the oldest trailTicks - 1 ticks before it.
    const int newest = (t.next - 1 + trailTicks) % trailTicks;
    EXPECT_EQ(t.balls[std::size_t(newest)].x, trailTicks + 4);
    EXPECT_EQ(t.balls[std::size_t(t.next)].x, 5);
    // Another world size starts again (the new ball moves the others: nothing is held).
    world.dragged = nullptr;
    world.balls.push_back(ballAt(0, 0));
    indexBodies(world);
    t.record(world);
    EXPECT_EQ(t.filled, 1);
    EXPECT_EQ(t.ballCount, 3u);
}

class Overlays : public GlWindowTest {
protected:
    static constexpr int width = 800, height = 600;

    std::vector<unsigned char> frame(const World& world, const OverlayOptions& o, const TrailHistory& trails) {
        drawWorld(world);
        drawOverlays(world, o, trails, viewportArea());
        return readFrame(width, height);
    }
};

TEST_F(Overlays, EachDrawsOverTheWorldAndLeavesTheNextPlainFrameAsItWas) {
    open(width, height);
    World world;
    world.build(3);
    // Held and moving, with its forces, contacts and a trail behind it.
    world.dragged = world.bodies[41];
    world.dragged->dragged = true;
    world.dragged->target = {600, 450, 0};
    TrailHistory trails;
    for (int t = 0; t < 60; ++t) {
        world.step();
        trails.record(world);
    }
    const std::vector<unsigned char> plain = frame(world, {}, trails);
    ASSERT_GT(greenPixels(plain), 100u);
    struct Case {
        const char* name;
        OverlayOptions options;
    } cases[] = {
        {"velocity", {true, false, false, false}},
        {"forces", {false, true, false, false}},
        {"trails", {false, false, true, false}},
        {"drag", {false, false, false, true}},
        {"all", {true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(frameDifference(plain, frame(world, c.options, trails), width), "") << "the overlay drew nothing";
        EXPECT_EQ(frameDifference(plain, frame(world, {}, trails), width), "");
    }
}

TEST_F(Overlays, VelocityArrowRunsFromTheCentreAlongTheVelocityEvenFromOutsideTheWindow) {
    open(width, height);
    struct Case {
        const char* name;
        double x, y, vx, vy;
        int insideX, insideY;   // a pixel on the shaft, clear of the disk
        int beyondX, beyondY;   // a pixel past the tip
    } cases[] = {
        // One ball of radius 15 at 100 px/s: 3 radii / 100 is 0.45 s, drawn at 0.2 s, 20 px.
        // Centres on pixel centres, so that a line lights one row or column.
        {"to the right", 300.5, 300.5, 100, 0, 318, 300, 326, 300},
        {"straight up", 300.5, 300.5, 0, 100, 300, 318, 300, 326},
        // Centre left of the window, the arrow of 0.2 s at 200 px/s reaching in: culling keeps it.
        {"from outside the window", -24.5, 300.5, 200, 0, 5, 300, 20, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.balls.push_back(ballAt(c.x, c.y));
        world.balls[0].vel = {c.vx, c.vy, 0};
        indexBodies(world);
        ASSERT_DOUBLE_EQ(velocityArrowSeconds(world), 0.2);
        frame(world, {true, false, false, false}, TrailHistory{});
        EXPECT_EQ(pixel(c.insideX, c.insideY), white) << show(pixel(c.insideX, c.insideY));
        EXPECT_EQ(pixel(c.beyondX, c.beyondY), background) << show(pixel(c.beyondX, c.beyondY));
    }
}

TEST_F(Overlays, DragLineRunsFromTheHeldBodyToItsTargetAndOutlinesIt) {
    open(width, height);
    World world;
    world.balls.push_back(ballAt(200.5, 300.5));
    indexBodies(world);
    world.dragged = &world.balls[0];
    world.balls[0].dragged = true;
    world.balls[0].target = {500.5, 300.5, 0};
    frame(world, {false, false, false, true}, TrailHistory{});
    EXPECT_EQ(pixel(400, 300), white) << "the line, midway";
    EXPECT_EQ(pixel(520, 300), background) << "past the target";
    // The ring just outside the rim (radius 15 plus twice the bleed of 2).
    EXPECT_EQ(pixel(200, 300 + 19), white) << show(pixel(200, 319));
    EXPECT_EQ(pixel(200, 300 - 19), white) << show(pixel(200, 281));
    EXPECT_EQ(pixel(200, 300 - 25), background);
}

}  // namespace
}  // namespace pelvanto
