#include <gtest/gtest.h>

#include <cmath>

#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

using ChainForces = WorldTest;

// Three nodes linked as an open chain: a - b - c.
struct OpenTriple {
    Node a, b, c;
    OpenTriple(Vector3 pa, Vector3 pb, Vector3 pc) {
        a.pos = pa;
        b.pos = pb;
        c.pos = pc;
        a.link[1] = &b;
        b.link[0] = &a;
        b.link[1] = &c;
        c.link[0] = &b;
    }
    void apply() {
        for (Node* n : {&a, &b, &c}) n->force = {};
        for (Node* n : {&a, &b, &c}) applyChainForces(*n);
    }
};

TEST_F(ChainForces, StraightChainAtRestFeelsGravityAlone) {
    OpenTriple t({0, 100, 0}, {15, 100, 0}, {30, 100, 0});
    t.apply();
    for (Node* n : {&t.a, &t.b, &t.c}) {
        EXPECT_EQ(n->force.x, 0);
        EXPECT_EQ(n->force.y, -40);
    }
}

TEST_F(ChainForces, LinkGeometrySkipsMissingAndCoincidentNeighbours) {
    Node p = nodeAt(3, 4), q = nodeAt(0, 0);
    p.dir = {9, 9, 9};
    EXPECT_FALSE(computeLinkGeometry(p, 0));
    EXPECT_EQ(p.dir.x, 9);  // untouched when the link is missing
    p.link[1] = &q;
    ASSERT_TRUE(computeLinkGeometry(p, 1));
    EXPECT_EQ(p.len, 5);
    EXPECT_DOUBLE_EQ(p.dir.x, 0.6);
    EXPECT_DOUBLE_EQ(p.dir.y, 0.8);
    q.pos = p.pos;
    EXPECT_FALSE(computeLinkGeometry(p, 1));
    EXPECT_EQ(p.len, 0);
}

TEST_F(ChainForces, SpringIsQuadraticInTheDeviation) {
    struct Case {
        const char* name;
        double length;
        double forceX;  // on P, which lies on the +x side of its neighbour
    } cases[] = {
        {"compressed to 10 pushes away", 10, 100 * 25},
        {"stretched to 20 pulls back", 20, -100 * 25},
        {"at rest length nothing", 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node p = nodeAt(c.length, 0), n = nodeAt(0, 0);
        p.link[0] = &n;
        ASSERT_TRUE(computeLinkGeometry(p, 0));
        applyLinkSpring(p);
        EXPECT_DOUBLE_EQ(p.force.x, c.forceX);
        EXPECT_EQ(p.force.y, 0);
        EXPECT_EQ(n.force.x, 0);  // the neighbour gets its share from its own call
    }
}

TEST_F(ChainForces, TransverseDampingActsAcrossTheLinkOnOwnVelocity) {
    constants._kV = 2;
    constants._kV2 = 0.5;
    Node p = nodeAt(10, 0), n = nodeAt(0, 0);
    p.link[0] = &n;
    p.vel = {4, 3, 0};
    n.vel = {100, 100, 0};  // the neighbour's motion plays no part
    ASSERT_TRUE(computeLinkGeometry(p, 0));
    applyTransverseDamping(p);
    // h = 0.5 * 4; the along-link share left is 4 - 2 = 2.
    EXPECT_EQ(p.force.x, -2 * 2);
    EXPECT_EQ(p.force.y, -2 * 3);
}

TEST_F(ChainForces, BendingStraightensARightAngle) {
    // n2 -> n1 runs along +x; the link n1 -> p points up.
    Node p = nodeAt(10, 10), n1 = nodeAt(10, 0), n2 = nodeAt(0, 0);
    p.link[0] = &n1;
    n1.link[0] = &n2;
    ASSERT_TRUE(computeLinkGeometry(p, 0));
    applyBendingForce(p, 0);
    const double m = 10000 * -1 * std::acos(0.0);
    EXPECT_DOUBLE_EQ(p.force.x, -m);
    EXPECT_EQ(p.force.y, 0);
    EXPECT_DOUBLE_EQ(n1.force.x, m);
    EXPECT_EQ(n2.force.x, 0);
}

TEST_F(ChainForces, BendingSkipsDegenerateJoints) {
    struct Case {
        const char* name;
        Vector3 n2;
        bool linked;
    } cases[] = {
        {"no node beyond the neighbour", {0, 0, 0}, false},
        {"node beyond sits on the neighbour", {10, 0, 0}, true},
        {"joint folded straight back", {20, 0, 0}, true},
        {"straight joint", {-10, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node p = nodeAt(15, 0), n1 = nodeAt(10, 0), n2 = nodeAt(c.n2.x, c.n2.y);
        p.link[1] = &n1;
        if (c.linked) n1.link[1] = &n2;
        ASSERT_TRUE(computeLinkGeometry(p, 1));
        applyBendingForce(p, 1);
        EXPECT_EQ(p.force.x, 0);
        EXPECT_EQ(p.force.y, 0);
        EXPECT_EQ(n1.force.x, 0);
        EXPECT_EQ(n1.force.y, 0);
    }
}

TEST_F(ChainForces, AxialDampingSkipsADraggedNeighbour) {
    Node p = nodeAt(10, 0), n = nodeAt(0, 0);
    p.link[0] = &n;
    p.vel = {3, 1, 0};
    n.vel = {1, 7, 0};
    ASSERT_TRUE(computeLinkGeometry(p, 0));
    applyAxialDamping(p, 0);
    EXPECT_EQ(p.force.x, -50 * 2);  // relative velocity 2 along the link
    EXPECT_EQ(p.force.y, 0);
    p.force = {};
    n.dragged = true;
    applyAxialDamping(p, 0);
    EXPECT_EQ(p.force.x, 0);
    // P's own flag is not looked at.
    n.dragged = false;
    p.dragged = true;
    applyAxialDamping(p, 0);
    EXPECT_EQ(p.force.x, -50 * 2);
}

TEST_F(ChainForces, UnlinkedNodeGetsPlainDampingTwice) {
    constants._kV = 3;
    Node p = nodeAt(50, 50);
    p.vel = {1, -2, 0};
    applyChainForces(p);
    EXPECT_EQ(p.force.x, -6);
    EXPECT_EQ(p.force.y, -40 + 12);
}

TEST_F(ChainForces, RingOfTwoSpringsTwiceAndNeverBends) {
    Node a = nodeAt(0, 0), b = nodeAt(10, 0);
    a.link[0] = a.link[1] = &b;
    b.link[0] = b.link[1] = &a;
    applyChainForces(a);
    applyChainForces(b);
    EXPECT_EQ(a.force.x, -2 * 100 * 25);
    EXPECT_EQ(b.force.x, 2 * 100 * 25);
    EXPECT_EQ(a.force.y, -40);
    EXPECT_EQ(b.force.y, -40);
}

TEST_F(ChainForces, EndNodeBendsTheJointAtItsNeighbour) {
    // The bent joint is at b; only c's call (through b to a) reaches it from the end.
    OpenTriple t({0, 0, 0}, {15, 0, 0}, {15, 15, 0});
    t.apply();
    // The bending pairs cancel in sum: total force is gravity alone.
    EXPECT_NEAR(t.a.force.x + t.b.force.x + t.c.force.x, 0, 1e-9);
    EXPECT_NEAR(t.a.force.y + t.b.force.y + t.c.force.y, -120, 1e-9);
    EXPECT_GT(std::fabs(t.c.force.x), 1000);
}

}  // namespace
}  // namespace pelvanto
