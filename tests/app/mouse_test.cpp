// Picking as a press does it: the first body in order whose centre is nearer than the running
// radius, the chains before the balls.

#include <gtest/gtest.h>

#include <string>

#include "app/mouse.h"
#include "config/constants.h"
#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

TEST(Pick, FirstBodyInOrderWithinTheLargestRadiusMetSoFar) {
    struct Row {
        const char* name;
        std::vector<std::vector<Node>> chains;
        std::vector<Body> balls;
        Vector3 point;
        int chain;  // index of the expected chain, -1 for a ball, -2 for nothing
        int index;  // node or ball index in it
    };
    // Two rows differ only in where the chain is cut. The far node of radius 20 raises the running
    // radius from 10 to 20, so a node 18 away is hit although its own radius is 6. With that node
    // in a chain of its own, the next search is back at 10 and 18 is too far.
    const Row rows[] = {
        {"node of radius 6 within 10", {{nodeAt(100, 100, 6)}}, {}, {109.9, 100, 0}, 0, 0},
        {"exactly 10 from a node is no hit", {{nodeAt(100, 100, 6)}}, {}, {110, 100, 0}, -2, 0},
        {"ball of radius 15 within 15", {}, {ballAt(100, 100, 15)}, {100, 114.9, 0}, -1, 0},
        {"exactly 15 from a ball is no hit", {}, {ballAt(100, 100, 15)}, {100, 115, 0}, -2, 0},
        {"a small ball is still picked within 10", {}, {ballAt(100, 100, 4)}, {109.9, 100, 0}, -1, 0},
        {"a node larger than 10 within its own radius", {{nodeAt(100, 100, 12)}}, {}, {111.9, 100, 0}, 0, 0},
        {"node before a nearer ball",
         {{nodeAt(100, 100, 6)}}, {ballAt(105, 100, 15)}, {105, 100, 0}, 0, 0},
        {"earlier node of a chain before a nearer later one",
         {{nodeAt(100, 100, 6), nodeAt(106, 100, 6)}}, {}, {106, 100, 0}, 0, 0},
        {"earlier chain before a later one",
         {{nodeAt(300, 300, 6), nodeAt(100, 100, 6)}, {nodeAt(101, 100, 6)}}, {}, {101, 100, 0}, 0, 1},
        {"radius raised by a far body stays raised for the next",
         {{nodeAt(500, 500, 20), nodeAt(100, 100, 6)}}, {}, {118, 100, 0}, 0, 1},
        {"each chain's search starts again at 10",
         {{nodeAt(500, 500, 20)}, {nodeAt(100, 100, 6)}}, {}, {118, 100, 0}, -2, 0},
        {"nothing near", {{nodeAt(100, 100, 6)}}, {ballAt(200, 200, 15)}, {400, 400, 0}, -2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        for (const auto& nodes : row.chains) world.chains.emplace_back(nodes.begin(), nodes.end());
        world.balls = row.balls;
        // The expected address is taken from the world once it is filled, because pickBody returns
        // a pointer into the world and the row's own bodies lie elsewhere. It stays null for a row
        // that expects nothing.
        Body* expected = nullptr;
        if (row.chain == -1) expected = &world.balls[row.index];
        // std::next walks to the node through iterators, and &* turns the iterator into the plain
        // pointer that pickBody returns.
        if (row.chain >= 0) expected = &*std::next(world.chains[row.chain].begin(), row.index);
        // What the press handler picks.
        EXPECT_EQ(pickBody(world, row.point), expected);
    }
}

TEST(BoxPoint, FlipsYAboutTheClientHeightKeepingSignedCoordinates) {
    struct Row {
        const char* name;
        int height;
        Point point;
        Vector3 box;
        double scale = 1;
        double shiftX = 0;
        double shiftY = 0;
    };
    const Row rows[] = {
        {"top row is the box's y = h", 592, {10, 0}, {10, 592, 0}},
        {"bottom row is y = 1", 592, {10, 591}, {10, 1, 0}},
        {"left of and above the client area", 592, {-30, -40}, {-30, 632, 0}},
        {"below and right of it", 300, {900, 400}, {900, -100, 0}},
        // A view zoomed by 2 whose box origin lies at window pixel (100, 50).
        {"zoomed and moved", 592, {300, 192}, {100, 175, 0}, 2, 100, 50},
        {"left of the moved origin", 592, {40, 592}, {-30, -25, 0}, 2, 100, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // For "zoomed and moved", x is (300 - 100) / 2 = 100 and y is (592 - 192 - 50) / 2 = 175,
        // so the vertical shift counts from the bottom of the client area. The flip comes before
        // the shift and the scale.
        const Vector3 p = boxPoint(row.height, row.point, row.scale, row.shiftX, row.shiftY);
        // Exact comparison works here because the rows use whole numbers and the only scale
        // besides 1 is 2.
        EXPECT_EQ(p.x, row.box.x);
        EXPECT_EQ(p.y, row.box.y);
        EXPECT_EQ(p.z, 0.0);
    }
}

}  // namespace
}  // namespace pelvanto
