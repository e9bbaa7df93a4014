/*
 * Checks what World::build makes of the constants and a seed: how many bodies, their order in the
 * index, their links, sizes and starting places. The random generator underneath is pinned first,
 * because the later expectations replay its draws or solve for a seed that gives wanted ones.
 * Building seeds that one shared generator and reads the global constants, so both must be settled
 * before build() is called.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "sim/random.h"
#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

// The state becomes state * 214013 + 2531011 modulo 2^32, and a draw is its bits 16 to 30. From
// seed 1 the state is 2745024, and shifted right by 16 that is 41.
TEST(Random, FollowsTheFifteenBitCongruence) {
    seedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724};
    for (int e : expected) EXPECT_EQ(nextRandom(), e);
}

// Positions each made body would get from `seed`, in the order of making.
std::vector<Vector3> startPoints(std::uint32_t seed, int count) {
    seedRandom(seed);
    std::vector<Vector3> points;
    for (int i = 0; i < count; ++i) {
        // The first draw of a body goes to y and the second to x; swapping them would mirror each
        // expected point.
        const int r1 = nextRandom();
        const int r2 = nextRandom();
        points.push_back({100 + double(r2) * 20 / 32767, 200 + double(r1) * 20 / 32767, 0});
    }
    return points;
}

using WorldBuild = WorldTest;

// Two chains of 20 nodes and two balls make 42 bodies. The counter runs on from the chains into
// the balls, and addresses are compared, so the index must point at the World's own objects and
// not at copies.
TEST_F(WorldBuild, DefaultWorldIndexesNodesThenBalls) {
    auto w = build(7);
    ASSERT_EQ(w->chains.size(), 2u);
    ASSERT_EQ(w->balls.size(), 2u);
    ASSERT_EQ(w->bodies.size(), 42u);
    EXPECT_EQ(w->boxW, 800);
    EXPECT_EQ(w->boxH, 600);
    EXPECT_EQ(w->dragged, nullptr);
    std::size_t i = 0;
    for (Chain& chain : w->chains) {
        ASSERT_EQ(chain.size(), 20u);
        for (Node& n : chain) {
            EXPECT_EQ(w->bodies[i++], &n);
            EXPECT_EQ(n.mass, 4);
            EXPECT_EQ(n.radius, 6);
        }
    }
    for (Body& b : w->balls) {
        EXPECT_EQ(w->bodies[i++], &b);
        EXPECT_EQ(b.mass, 50);
        EXPECT_EQ(b.radius, 15);
    }
    for (const Body* b : w->bodies) {
        EXPECT_GE(b->pos.x, 100);
        EXPECT_LE(b->pos.x, 120);
        EXPECT_GE(b->pos.y, 200);
        EXPECT_LE(b->pos.y, 220);
        EXPECT_EQ(b->pos.z, 0);
        EXPECT_EQ(b->vel.x, 0);
        EXPECT_EQ(b->vel.y, 0);
        EXPECT_EQ(b->force.y, 0);
        EXPECT_EQ(b->target.x, 0);
        EXPECT_FALSE(b->dragged);
    }
}

TEST_F(WorldBuild, ChainOrderIsFirstThenNewestToSecond) {
    constants._cnt_pel = 1;
    constants._cnt_nodes = 5;
    constants._cnt_balls = 1;
    auto w = build(99);
    // Made as 1..5 (then the ball); the chain reads 1, 5, 4, 3, 2.
    const std::vector<Vector3> made = startPoints(99, 6);
    // Each entry is the making number, from zero, of the body at that index: bodies[1] is the
    // fifth one made. The ball is made last and stays last.
    const int order[] = {0, 4, 3, 2, 1, 5};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w->bodies[i]->pos.x, made[order[i]].x);
        EXPECT_EQ(w->bodies[i]->pos.y, made[order[i]].y);
    }
}

struct LinkCase {
    const char* name;
    int count;
    bool ring;
    std::size_t nodes;
};

// A count below 2 is raised to 2, even the lowest int. In longer chains link[0] is the node before
// and link[1] the node after; a ring joins the ends, an open chain has null there.
TEST_F(WorldBuild, LinksOfOpenChainsAndRings) {
    const LinkCase cases[] = {
        {"open of -5 is two free nodes", -5, false, 2},
        {"open of the lowest int is two free nodes", INT_MIN, false, 2},
        {"ring of the lowest int is two nodes linked both ways", INT_MIN, true, 2},
        {"open of 0 is two free nodes", 0, false, 2},
        {"open of 2 is two free nodes", 2, false, 2},
        {"ring of 1 is two nodes linked both ways", 1, true, 2},
        {"ring of 2", 2, true, 2},
        {"open of 3", 3, false, 3},
        {"ring of 3", 3, true, 3},
        {"open of 20", 20, false, 20},
        {"ring of 20", 20, true, 20},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        constants._cnt_pel = 1;
        constants._cnt_nodes = c.count;
        // Uses 7 and not 1 to show that a ring does not depend on the value being exactly 1.
        constants._pel_circle = c.ring ? 7 : 0;
        World w;
        w.build(3);
        Chain& chain = w.chains[0];
        ASSERT_EQ(chain.size(), c.nodes);
        std::vector<Node*> nodes;
        for (Node& n : chain) nodes.push_back(&n);
        const std::size_t n = nodes.size();
        // Two nodes are a case of their own: the neighbour rule below would link an open pair, yet
        // the pair is expected to be free. In a ring of two both links of a node lead to the other
        // one.
        if (n == 2) {
            Node* expect0 = c.ring ? nodes[1] : nullptr;
            Node* expect1 = c.ring ? nodes[0] : nullptr;
            EXPECT_EQ(nodes[0]->link[0], expect0);
            EXPECT_EQ(nodes[0]->link[1], expect0);
            EXPECT_EQ(nodes[1]->link[0], expect1);
            EXPECT_EQ(nodes[1]->link[1], expect1);
            continue;
        }
        for (std::size_t i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            Node* before = i > 0 ? nodes[i - 1] : (c.ring ? nodes[n - 1] : nullptr);
            Node* after = i + 1 < n ? nodes[i + 1] : (c.ring ? nodes[0] : nullptr);
            EXPECT_EQ(nodes[i]->link[0], before);
            EXPECT_EQ(nodes[i]->link[1], after);
        }
    }
}

TEST_F(WorldBuild, EmptyCountsLeaveTheirListsEmpty) {
    constants._cnt_pel = 0;
    EXPECT_EQ(build()->bodies.size(), 2u);
    constants._cnt_pel = -4;  // taken as no chains
    EXPECT_EQ(build()->bodies.size(), 2u);
    constants._cnt_pel = 2;
    constants._cnt_balls = -1;
    auto w = build();
    EXPECT_TRUE(w->balls.empty());
    // The two default chains of 20 nodes remain.
    EXPECT_EQ(w->bodies.size(), 40u);
}

TEST_F(WorldBuild, MassesAndRadiiFollowTheConstants) {
    constants._R0 = 40;
    constants._RB = 7;
    constants._mB = 3;
    constants.nodeMass = 4;
    auto w = build();
    // The node radius follows the link length: 0.4 * 40 = 16.
    EXPECT_EQ(w->chains[0].front().radius, 16);
    EXPECT_EQ(w->chains[0].front().mass, 4);
    EXPECT_EQ(w->balls[0].radius, 7);
    EXPECT_EQ(w->balls[0].mass, 3);
    // A ball mass that cannot be integrated falls back to the default.
    constants._mB = 0;
    EXPECT_EQ(build()->balls[0].mass, 50);
    constants._mB = -2;
    EXPECT_EQ(build()->balls[0].mass, 50);
}

// A seed whose first two draws are both `value`: the low 17 bits of the first state are free.
std::uint32_t seedForTwoDraws(int value) {
    const std::uint32_t a = 214013u, c = 2531011u;
    std::uint32_t inverse = 1;  // a^-1 mod 2^32 by Newton's iteration
    // The starting 1 is right modulo 4, since the multiplier ends in binary 01, and each round
    // doubles the correct bits: 4, 8, 16, 32. The fifth round changes nothing.
    for (int i = 0; i < 5; ++i) inverse *= 2 - a * inverse;
    for (std::uint32_t free = 0; free < (1u << 17); ++free) {
        // Builds a state whose draw is `value`. Bits 0 to 15 and bit 31 do not show in a draw, so
        // the 17 free bits are spread over them.
        const std::uint32_t s1 = (std::uint32_t(value) << 16) | (free & 0xFFFFu) | ((free >> 16) << 31);
        const std::uint32_t s2 = s1 * a + c;
        // About one candidate in 32768 also gives `value` on the second draw, so some four of the
        // 131072 are to be expected. Undoing one step of the congruence then turns the state into
        // the seed before it.
        if (int((s2 >> 16) & 0x7FFF) == value) return (s1 - c) * inverse;
    }
    ADD_FAILURE() << "no seed draws " << value << " twice";
    return 0;
}

// Both ends of the square can be reached: 32767 * 20 / 32767 is exactly 20, so the largest draws
// give 120 and 220 without rounding and exact comparison holds.
TEST_F(WorldBuild, ExtremeDrawsLandOnTheStartSquareEdges) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 1;
    auto low = build(seedForTwoDraws(0));
    EXPECT_EQ(low->balls[0].pos.x, 100);
    EXPECT_EQ(low->balls[0].pos.y, 200);
    auto high = build(seedForTwoDraws(32767));
    EXPECT_EQ(high->balls[0].pos.x, 120);
    EXPECT_EQ(high->balls[0].pos.y, 220);
}

}  // namespace
}  // namespace pelvanto
