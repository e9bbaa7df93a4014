/*
 * Checks gravity with damping, wall contact and pair contact one law at a time on hand-placed
 * balls, then the all-pairs pass that combines them. The contact calls add into each body's force,
 * so the single-law tests start from fresh bodies and read the sum after one call. Expected values
 * are written as stiffness times squared overlap plus a friction coefficient times velocity, and
 * mostly compared exactly, so the inputs are chosen to give whole numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

using Contacts = WorldTest;

// Height comes first, then width: the right wall is at x = 800 and the ceiling at y = 600.
const Box box{600, 800};

// The first ball rests, so only its weight of 500 shows; the second weighs 100 and is damped by 2
// * 1 along x and 2 * 2 along y.
TEST_F(Contacts, BallForcesAreGravityAndDamping) {
    constants._kV = 2;
    std::vector<Body> balls = {ballAt(300, 300), ballAt(400, 400, 15, 10)};
    balls[1].vel = {1, 2, 0};
    applyBallForces(balls);
    EXPECT_EQ(balls[0].force.y, -500);
    EXPECT_EQ(balls[1].force.x, -2);
    EXPECT_EQ(balls[1].force.y, -100 - 4);
}

// Friction is 25 times the velocity along the wall, whatever the depth. In the corner the ball is
// 3 into the left wall and 2 into the floor, and both contacts add up: x gets 100 * 9 from the
// wall less 25 * 2 from the floor.
TEST_F(Contacts, WallsPushInwardWithSquaredOverlapAndFrictionAlong) {
    struct Case {
        const char* name;
        Vector3 pos;
        Vector3 force;  // on a ball of radius 15 moving with velocity (2, 3)
    } cases[] = {
        {"touching the left wall exactly", {15, 300, 0}, {0, 0, 0}},
        {"touching the floor exactly", {300, 15, 0}, {0, 0, 0}},
        {"touching the right wall exactly", {785, 300, 0}, {0, 0, 0}},
        {"touching the ceiling exactly", {300, 585, 0}, {0, 0, 0}},
        {"4 into the left wall", {11, 300, 0}, {100 * 16, -25 * 3, 0}},
        {"4 into the right wall", {789, 300, 0}, {-100 * 16, -25 * 3, 0}},
        {"4 into the floor", {300, 11, 0}, {-25 * 2, 100 * 16, 0}},
        {"4 into the ceiling", {300, 589, 0}, {-25 * 2, -100 * 16, 0}},
        {"centre left of the box", {-5, 300, 0}, {100 * 400, -25 * 3, 0}},
        {"corner of floor and left wall", {12, 13, 0}, {100 * 9 - 25 * 2, -25 * 3 + 100 * 4, 0}},
        {"not a number touches nothing", {NAN, NAN, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body b = ballAt(c.pos.x, c.pos.y);
        b.vel = {2, 3, 0};
        applyWallContact(b, box);
        EXPECT_EQ(b.force.x, c.force.x);
        EXPECT_EQ(b.force.y, c.force.y);
    }
}

// The ball reaches 5 past both walls, so two pushes would cancel to 0; the expected 2500 shows
// that the wall at zero alone acts.
TEST_F(Contacts, BoxNarrowerThanABodyPushesFromTheWallAtZeroOnly) {
    Body b = ballAt(10, 300);
    applyWallContact(b, Box{600, 20});
    EXPECT_EQ(b.force.x, 100 * 25);
}

TEST_F(Contacts, FloorPenaltyCarriesTheWeightAtTheExpectedDepth) {
    // The depth where penalty equals weight: 100 * d * d = 10 * 50, so d is about 2.236.
    const double d = std::sqrt(10 * 50 / 100.0);
    Body b = ballAt(300, 15 - d);
    applyWallContact(b, box);
    EXPECT_NEAR(b.force.y, 500, 1e-9);
}

TEST_F(Contacts, PairPenaltyAndFrictionAreEqualAndOpposite) {
    Body a = ballAt(100, 100), b = ballAt(124, 100);  // overlap 6 along x
    a.vel = {0, 1, 0};
    b.vel = {0, 5, 0};
    applyPairContact(a, b);
    EXPECT_EQ(a.force.x, -150 * 36);
    EXPECT_EQ(b.force.x, 150 * 36);
    // Tangent (0, -1); the relative velocity along it is -4.
    EXPECT_EQ(a.force.y, 25 * 4);
    EXPECT_EQ(b.force.y, -25 * 4);

    // Exchanging the two gives each body the same force.
    Body a2 = a, b2 = b;
    // The copies carry the forces of the first call, which would otherwise be counted twice.
    a2.force = b2.force = {};
    applyPairContact(b2, a2);
    EXPECT_EQ(a2.force.x, a.force.x);
    EXPECT_EQ(a2.force.y, a.force.y);
    EXPECT_EQ(b2.force.x, b.force.x);
    EXPECT_EQ(b2.force.y, b.force.y);
}

// The second body moves at 9, so friction would show up if a pair were wrongly taken as touching.
TEST_F(Contacts, PairsThatDoNotOverlapOrCoincideExertNothing) {
    struct Case {
        const char* name;
        Vector3 b;
        Vector3 bVel;
    } cases[] = {
        {"exactly touching", {130, 100, 0}, {0, 9, 0}},
        {"apart", {200, 100, 0}, {0, 9, 0}},
        {"coincident centres", {100, 100, 0}, {0, 9, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Body a = ballAt(100, 100), b = ballAt(c.b.x, c.b.y);
        b.vel = c.bVel;
        applyPairContact(a, b);
        EXPECT_EQ(a.force.x, 0);
        EXPECT_EQ(a.force.y, 0);
        EXPECT_EQ(b.force.x, 0);
        EXPECT_EQ(b.force.y, 0);
    }
}

TEST_F(Contacts, SameVelocityGivesPenaltyOnly) {
    Body a = ballAt(100, 100), b = ballAt(100, 120);
    a.vel = b.vel = {7, -3, 0};
    applyPairContact(a, b);
    EXPECT_EQ(a.force.x, 0);
    EXPECT_EQ(a.force.y, -150 * 100);
}

TEST_F(Contacts, PassCoversEveryWallAndPairOnce) {
    // Three mutually overlapping balls on the floor: each gets its wall and both pairs.
    std::vector<Body> balls = {ballAt(100, 10), ballAt(110, 10), ballAt(120, 10)};
    std::vector<Body*> bodies = {&balls[0], &balls[1], &balls[2]};
    applyContactsAllPairs(box, bodies);
    std::vector<Body> expect = {ballAt(100, 10), ballAt(110, 10), ballAt(120, 10)};
    for (int i = 0; i < 3; ++i) {
        applyWallContact(expect[i], box);
        for (int j = i + 1; j < 3; ++j) applyPairContact(expect[i], expect[j]);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(balls[i].force.x, expect[i].force.x);
        EXPECT_EQ(balls[i].force.y, expect[i].force.y);
    }
    // Centre distances 10 and 20 against a radius sum of 30 give overlaps 20 and 10, both pushing
    // the first ball left.
    EXPECT_EQ(balls[0].force.x, -(150 * 400) - 150 * 100);
    applyContactsAllPairs(box, {});
}

}  // namespace
}  // namespace pelvanto
