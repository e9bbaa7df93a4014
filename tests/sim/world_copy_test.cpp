// Copies between Worlds of one make: a copy stepped and copied back gives the trajectories
// of the original stepped in place, bit for bit, whatever the drag does between ticks.

#include <set>
#include <vector>

#include "tests/sim/world_fixture.h"
#include "tests/sim/world_hash.h"

namespace pelvanto {
namespace {

class WorldCopyTest : public WorldTest {};

// The window's way: the step on a copy, the motion back, the drag changed between ticks on the
// window's World alone; against one World stepped in place and dragged the same way.
TEST_F(WorldCopyTest, ACopySteppedAndCopiedBackFollowsTheOriginalBitForBit) {
    struct Case {
        const char* name;
        int rings;  // _pel_circle
        int balls;
        int aheadThreads;
    };
    const Case cases[] = {
        {"open chains, few balls, all pairs", 0, 3, 1},
        {"rings and a crowd on the grid, two threads", 1, 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        constants = Constants{};
        constants._cnt_pel = 3;
        constants._cnt_nodes = 7;
        constants._pel_circle = c.rings;
        constants._cnt_balls = c.balls;
        auto shown = build(5);
        auto inPlace = build(5);
        World ahead;
        ahead.setStepThreads(c.aheadThreads);
        cloneWorld(*shown, ahead);
        ahead.setStepThreads(c.aheadThreads);
        for (int tick = 1; tick <= 12; ++tick) {
            // A node held from tick 3 to 7, then a ball from tick 9 on.
            for (World* w : {shown.get(), inPlace.get()}) {
                Body* held = tick >= 3 && tick < 8 ? w->bodies[4] : tick >= 9 ? w->bodies.back() : nullptr;
                if (w->dragged && w->dragged != held) w->dragged->dragged = false;
                w->dragged = held;
                if (held) {
                    held->dragged = true;
                    held->target = {200.0 + 10 * tick, 300, 0};
                }
            }
            copyWorldState(*shown, ahead);
            ahead.stepThreads = c.aheadThreads;
            ahead.step();
            copyWorldMotion(ahead, *shown);
            inPlace->step();
            ASSERT_EQ(stateHash(*shown), stateHash(*inPlace)) << "tick " << tick;
        }
        // The copy's links, index and drag point into the copy itself.
        std::set<const Body*> own;
        for (const Chain& chain : ahead.chains)
            for (const Node& n : chain) own.insert(&n);
        for (const Body& b : ahead.balls) own.insert(&b);
        for (const Chain& chain : ahead.chains)
            for (const Node& n : chain)
                for (const Node* link : n.link) EXPECT_TRUE(!link || own.count(link));
        for (const Body* b : ahead.bodies) EXPECT_TRUE(own.count(b));
        EXPECT_EQ(ahead.dragged, ahead.bodies.back());
    }
}

TEST_F(WorldCopyTest, TheMakeIsTheChainsTheirNodesAndRingsAndTheBalls) {
    const auto make = [](int chains, int nodes, int ring, int balls) {
        constants = Constants{};
        constants._cnt_pel = chains;
        constants._cnt_nodes = nodes;
        constants._pel_circle = ring;
        constants._cnt_balls = balls;
        auto w = std::make_unique<World>();
        w->build(1);
        return w;
    };
    const auto base = make(2, 6, 0, 3);
    struct Case {
        const char* name;
        int chains, nodes, ring, balls;
        bool same;
    };
    const Case cases[] = {
        {"the same counts, another seed's places", 2, 6, 0, 3, true},
        {"a chain more", 3, 6, 0, 3, false},
        {"a node more a chain", 2, 7, 0, 3, false},
        {"rings", 2, 6, 1, 3, false},
        {"a ball less", 2, 6, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto other = make(c.chains, c.nodes, c.ring, c.balls);
        EXPECT_EQ(sameMake(*base, *other), c.same);
        EXPECT_EQ(sameMake(*other, *base), c.same);
    }
}

}  // namespace
}  // namespace pelvanto
