/*
 * Checks the step from its parts up to whole runs. The drag force and the integrator are called on
 * a lone body with numbers worked by hand, then whole ticks are held against physics that can be
 * computed separately, and long runs against stored hashes of their motion. Constants are global
 * and shape both the build and the step, so a test that needs other values sets them before
 * build(); the fixture's TearDown puts the defaults back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/sim/world_fixture.h"
#include "tests/sim/world_hash.h"

namespace pelvanto {
namespace {

using Step = WorldTest;

// The pull is the offset times its squared length, cut to 100000, and 60 times the velocity is
// taken off afterwards. Ten pixels at speed 1 give 1000 - 60 = 940; minus one hundred pixels would
// give -1000000, is cut to -100000, and damping at speed 2 makes it -100120. An offset of exactly
// 0.1 still counts as inside the dead zone, where damping is off too.
TEST_F(Step, DragForceFollowsTheWorkedNumbers) {
    struct Case {
        const char* name;
        bool dragged;
        Vector3 offset;  // target minus position
        Vector3 vel;
        double forceX;
    } cases[] = {
        {"not dragged, far target", false, {500, 0, 0}, {1, 0, 0}, 0},
        {"inside the dead zone", true, {0.05, 0, 0}, {1, 0, 0}, 0},
        {"exactly at the dead zone", true, {0.1, 0, 0}, {1, 0, 0}, 0},
        {"one pixel, at rest", true, {1, 0, 0}, {0, 0, 0}, 1},
        {"ten pixels, moving", true, {10, 0, 0}, {1, 0, 0}, 940},
        {"hundred pixels is limited", true, {100, 0, 0}, {0, 0, 0}, 100000},
        {"limited pull, then damping", true, {-100, 0, 0}, {2, 0, 0}, -100000 - 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b = ballAt(0, 0);
        b.dragged = c.dragged;
        // The ball sits at the origin, so the offset can serve as the target itself.
        b.target = c.offset;
        b.vel = c.vel;
        applyDragForce(b);
        EXPECT_DOUBLE_EQ(b.force.x, c.forceX);
        EXPECT_EQ(b.force.y, 0);
    }
}

// However far the target, the force must stay finite, have length 100000 and point at the target.
// At 1e60 the pull of about 2e180 is still finite but its square is not, so a plain
// length-and-scale would already fail there.
TEST_F(Step, FarTargetsPullWithTheLimitAlongTheDistance) {
    // Where the cubic pull overflows, to infinity or to NaN (zero times an infinite square).
    const double big = 1.7e308;
    struct Case {
        const char* name;
        Vector3 pos, target;
        Vector3 along;  // expected direction, unit length
    } cases[] = {
        {"sum of squares of the pull overflows", {0, 0, 0}, {1e60, 1e60, 0}, {M_SQRT1_2, M_SQRT1_2, 0}},
        {"the pull itself overflows", {0, 0, 0}, {1e110, -1e110, 0}, {M_SQRT1_2, -M_SQRT1_2, 0}},
        {"a zero component meets an infinite square", {0, 0, 0}, {0, -1e200, 0}, {0, -1, 0}},
        {"the distance's length overflows", {0, 0, 0}, {1e300, 1e300, 0}, {M_SQRT1_2, M_SQRT1_2, 0}},
        {"the distance itself overflows", {-big, 0, 0}, {big, 0, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b = ballAt(0, 0);
        b.pos = c.pos;
        b.dragged = true;
        b.target = c.target;
        applyDragForce(b);
        EXPECT_NEAR(b.force.x, 100000 * c.along.x, 1e-9);
        EXPECT_NEAR(b.force.y, 100000 * c.along.y, 1e-9);
        EXPECT_EQ(b.force.z, 0);
    }
}

// Force -40 on mass 4 gives acceleration -10, so a substep of 0.01 makes the velocity -0.1. The
// position moves by that new velocity, 0.001 down; explicit Euler would leave it at 50.
TEST_F(Step, IntegrateIsSemiImplicitEuler) {
    Body b = ballAt(50, 50, 6, 4);
    b.force = {0, -40, 0};
    integrate(b);
    EXPECT_DOUBLE_EQ(b.vel.y, -0.1);
    EXPECT_DOUBLE_EQ(b.pos.y, 50 - 0.1 * 0.01);
    EXPECT_EQ(b.pos.x, 50);
    EXPECT_EQ(b.force.y, -40);  // left for the next substep to clear
}

TEST_F(Step, LoneBallFallsFreelyForOneTick) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 1;
    auto w = build();
    const double y0 = w->balls[0].pos.y;
    w->step();
    double drop = 0;
    // A tick is 30 substeps. After substep k the speed is 0.1 * k and the ball falls 0.01 of that,
    // so the drop is 0.001 * 465 = 0.465.
    for (int k = 1; k <= 30; ++k) drop += 10 * 0.01 * 0.01 * k;
    EXPECT_NEAR(w->balls[0].vel.y, -3, 1e-12);
    EXPECT_EQ(w->balls[0].vel.x, 0);
    EXPECT_NEAR(y0 - w->balls[0].pos.y, drop, 1e-9);
    // The force of the last substep, weight 50 * 10, is still there after the tick.
    EXPECT_EQ(w->balls[0].force.y, -500);
}

TEST_F(Step, EmptyWorldStaysEmpty) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 0;
    auto w = build();
    w->step();
    EXPECT_TRUE(w->bodies.empty());
}

TEST_F(Step, MomentumIsConservedWithoutGravityAndWalls) {
    // Springs, bending pairs, axial dampings and contacts are all action and reaction.
    constants._g = 0;
    constants._W = 1e6;
    constants._H = 1e6;
    constants._cnt_nodes = 8;
    constants._pel_circle = 1;
    auto w = build(5);
    // Moves the bodies away from the walls at the origin, which would otherwise take up momentum.
    for (Body* b : w->bodies) b->pos = {b->pos.x + 1000, b->pos.y + 1000, 0};
    for (int t = 0; t < 20; ++t) w->step();
    double px = 0, py = 0, scale = 0;
    for (const Body* b : w->bodies) {
        px += b->mass * b->vel.x;
        py += b->mass * b->vel.y;
        // Sums magnitudes, which cannot cancel, so the rounding tolerance grows with the motion.
        scale += b->mass * std::fabs(b->vel.x) + b->mass * std::fabs(b->vel.y);
    }
    ASSERT_GT(scale, 1);  // the start square burst: there was motion to conserve
    EXPECT_NEAR(px, 0, 1e-9 * scale);
    EXPECT_NEAR(py, 0, 1e-9 * scale);
}

TEST_F(Step, DraggedBallIsPulledToItsTarget) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 1;
    auto w = build();
    Body& ball = w->balls[0];
    ball.dragged = true;
    ball.target = {400, 400, 0};
    for (int t = 0; t < 60; ++t) w->step();
    // It hangs below the target where the cubic pull carries its weight of 500.
    EXPECT_NEAR(ball.pos.x, 400, 0.5);
    // The cube root of 500 is about 7.94, so the ball settles near y = 392.06.
    EXPECT_NEAR(ball.pos.y, 400 - std::cbrt(500.0), 0.5);
}

TEST_F(Step, DefaultTrajectoryIsBitForBitTheGoldenOne) {
    // The same in Debug and Release and with any optimisation: no contraction, no fast-math.
    auto w = build(1);
    w->bodies[5]->dragged = true;
    w->bodies[5]->target = {600, 450, 0};
    // A drag is held in two places, the body's own flag and target and the World's pointer, and
    // both are set here.
    w->dragged = w->bodies[5];
    for (int t = 0; t < 200; ++t) w->step();
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(motionHash(*w)));
    EXPECT_EQ(std::string(hex), "fae5f5b5682c228d");
}

TEST_F(Step, GridWorldTrajectoryIsBitForBitTheGoldenOneOnAnyThreadCount) {
    // Enough balls for the contact grid and the parts of the parallel step, with a drag.
    constants._cnt_pel = 0;
    constants._cnt_balls = 400;
    constants._RB = 6;
    for (int threads : {1, 2, 8}) {
        // A new World from the same seed for each thread count must reach one hash, so splitting
        // the work may not change even the last bit.
        SCOPED_TRACE(std::to_string(threads) + " threads");
        auto w = build(1);
        w->setStepThreads(threads);
        w->bodies[5]->dragged = true;
        w->bodies[5]->target = {600, 450, 0};
        w->dragged = w->bodies[5];
        for (int t = 0; t < 100; ++t) w->step();
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(motionHash(*w)));
        EXPECT_EQ(std::string(hex), "508c75c24a7bf8cd");
    }
}

}  // namespace
}  // namespace pelvanto
