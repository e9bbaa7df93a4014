// Frames drawn with Mesa into a real window's back buffer and read back pixel by pixel.
// drawScene is given no device context here, so it presents nothing and the frame stays in
// the back buffer; PresentsTheFrame checks the presentation itself.

#include <cmath>
#include <utility>
#include <vector>

#include "render/scene.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

// A chain of `count` nodes built with its real links, its nodes then moved to `places`.
Chain& addChain(World& world, int count, bool ring, const std::vector<std::pair<double, double>>& places) {
    world.chains.emplace_back();
    Chain& chain = world.chains.back();
    buildChain(chain, count, ring);
    std::size_t i = 0;
    for (Node& node : chain) {
        node.pos = {places[i].first, places[i].second, 0};
        ++i;
    }
    return chain;
}

// Either of two pixels has the colour: a line exactly on a pixel boundary lights the column
// or row on one side of it or the other, depending on the rasteriser.
bool eitherIs(const Rgb& a, const Rgb& b, const Rgb& colour) { return a == colour || b == colour; }

TEST(NodeColour, FollowsThePositionInTheChainAndWrapsInEightBits) {
    struct Row {
        int k;
        Rgb colour;
    };
    const Row rows[] = {
        {1, {255, 10, 247}},  {2, {255, 20, 239}}, {10, {255, 100, 175}}, {20, {255, 200, 95}},
        {25, {255, 250, 55}}, {26, {255, 4, 47}},  // green wraps past 255
        {31, {255, 54, 7}},   {32, {255, 64, 255}},  // blue wraps below 0
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("k = " + std::to_string(row.k));
        const auto c = nodeColour(row.k);
        EXPECT_EQ((Rgb{c[0], c[1], c[2]}), row.colour);
    }
}

TEST(CircleVertices, ThirteenClockwiseFromTheTopWithAShortClosingEdge) {
    const auto v = circleVertices();
    ASSERT_EQ(v.size(), 13u);
    EXPECT_EQ(v.front()[0], 0.0);
    EXPECT_EQ(v.front()[1], 1.0);
    // Exact: the same functions of the same angle.
    EXPECT_EQ(v.back()[0], std::sin(6.0));
    EXPECT_EQ(v.back()[1], std::cos(6.0));
    // Clockwise with y upwards: the second vertex lies right of the top.
    EXPECT_GT(v[1][0], 0.0);
    const double closing = std::hypot(v.front()[0] - v.back()[0], v.front()[1] - v.back()[1]);
    const double regular = std::hypot(v[1][0] - v[0][0], v[1][1] - v[0][1]);
    EXPECT_LT(closing, 0.6 * regular);
}

TEST_F(GlWindowTest, EmptyWorldShowsTheBackgroundRightWallAndCeilingOnly) {
    open(900, 700);
    World world;
    drawScene(world, nullptr);
    EXPECT_EQ(pixel(400, 300), background);
    EXPECT_EQ(pixel(850, 650), background) << "beyond the box";
    EXPECT_EQ(pixel(0, 300), background) << "no left wall";
    EXPECT_EQ(pixel(400, 0), background) << "no floor";
    EXPECT_TRUE(eitherIs(pixel(799, 300), pixel(800, 300), yellow))
        << show(pixel(799, 300)) << " " << show(pixel(800, 300));
    EXPECT_TRUE(eitherIs(pixel(400, 599), pixel(400, 600), yellow))
        << show(pixel(400, 599)) << " " << show(pixel(400, 600));
    EXPECT_EQ(pixel(796, 300), background);
    EXPECT_EQ(pixel(803, 300), background);
}

TEST_F(GlWindowTest, BallIsAGreenDiskWithARedRimAtItsBoxPosition) {
    open(804, 592);
    World world;
    world.balls.push_back(ballAt(200.5, 150.5, 15));
    drawScene(world, nullptr);
    EXPECT_EQ(pixel(200, 150), green);
    EXPECT_EQ(pixel(208, 150), green);
    EXPECT_EQ(pixel(200, 142), green);
    // The rim runs through the top vertex, 15 pixels above the centre.
    bool rim = false;
    for (int y = 163; y <= 166; ++y) rim = rim || pixel(200, y) == red;
    EXPECT_TRUE(rim) << show(pixel(200, 164)) << " " << show(pixel(200, 165));
    EXPECT_EQ(pixel(200, 169), background);
    EXPECT_EQ(pixel(219, 150), background);
}

TEST_F(GlWindowTest, NodeDisksTakeTheColourOfTheirPositionInTheChain) {
    open(804, 592);
    World world;
    std::vector<std::pair<double, double>> places;
    for (int i = 0; i < 33; ++i) places.push_back({20.5 + 22 * i, 300.5});
    addChain(world, 33, false, places);
    drawScene(world, nullptr);
    for (int k = 1; k <= 33; ++k) {
        SCOPED_TRACE("node " + std::to_string(k));
        const auto c = nodeColour(k);
        EXPECT_EQ(pixel(20 + 22 * (k - 1), 300), (Rgb{c[0], c[1], c[2]}));
    }
}

TEST_F(GlWindowTest, LinksJoinEachNodeToItsPredecessor) {
    // Nodes on the corners of a square, in chain order; edge i runs from node i to node i + 1.
    const std::vector<std::pair<double, double>> square = {
        {200.5, 200.5}, {400.5, 200.5}, {400.5, 400.5}, {200.5, 400.5}};
    const std::pair<int, int> midpoints[] = {{300, 200}, {400, 300}, {300, 400}, {200, 300}};
    struct Row {
        const char* name;
        int count;
        bool ring;
        std::vector<bool> edgeDrawn;  // edges 1-2, 2-3, 3-4, then the closing edge back to 1
    };
    const Row rows[] = {
        {"open chain of 4: three segments", 4, false, {true, true, true, false}},
        {"ring of 4: the closing segment too", 4, true, {true, true, true, true}},
        {"open chain of 2: unlinked", 2, false, {false, false, false, false}},
        {"ring of 2: one segment", 2, true, {true, false, false, false}},
    };
    open(804, 592);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        World world;
        addChain(world, row.count, row.ring, square);
        drawScene(world, nullptr);
        for (std::size_t e = 0; e < row.edgeDrawn.size(); ++e) {
            // With two nodes only edge 1-2 exists; its midpoint is the first one.
            if (row.count == 2 && e > 0) continue;
            SCOPED_TRACE("edge " + std::to_string(e + 1));
            const Rgb got = pixel(midpoints[e].first, midpoints[e].second);
            EXPECT_EQ(got, row.edgeDrawn[e] ? cyan : background) << show(got);
        }
    }
}

TEST_F(GlWindowTest, LaterBodiesCoverEarlierOnesAndEverythingCoversTheWalls) {
    open(900, 700);
    World world;
    // Chain 1's second node under chain 2's first; chain 2's second under a ball; chain 2's
    // third node on the right wall.
    addChain(world, 3, false, {{100.5, 100.5}, {300.5, 300.5}, {100.5, 200.5}});
    addChain(world, 3, false, {{300.5, 300.5}, {500.5, 300.5}, {800.5, 400.5}});
    world.balls.push_back(ballAt(500.5, 300.5));
    drawScene(world, nullptr);
    const auto first = nodeColour(1);
    const auto third = nodeColour(3);
    EXPECT_EQ(pixel(300, 300), (Rgb{first[0], first[1], first[2]})) << "the later chain on top";
    EXPECT_EQ(pixel(500, 300), green) << "balls over every chain";
    EXPECT_EQ(pixel(800, 400), (Rgb{third[0], third[1], third[2]})) << "a node over the wall";
    EXPECT_EQ(pixel(799, 400), (Rgb{third[0], third[1], third[2]})) << "a node over the wall";
}

TEST_F(GlWindowTest, OneBoxPixelIsOneWindowPixelWhateverTheWindowSize) {
    struct Row {
        int width;
        int height;
    };
    const Row rows[] = {{400, 300}, {804, 592}, {1000, 700}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        open(row.width, row.height);
        World world;
        world.balls.push_back(ballAt(100.5, 50.5));
        world.balls.push_back(ballAt(350.5, 250.5));
        drawScene(world, nullptr);
        EXPECT_EQ(pixel(100, 50), green);
        EXPECT_EQ(pixel(350, 250), green);
        EXPECT_EQ(pixel(100, 70), background);
        EXPECT_EQ(pixel(row.width - 1, row.height / 2 + 7), background);
        // The walls show where the window reaches past the box, and never move.
        if (row.width > 800) {
            EXPECT_TRUE(eitherIs(pixel(799, 250), pixel(800, 250), yellow)) << "right wall";
        }
        if (row.height > 600) {
            EXPECT_TRUE(eitherIs(pixel(400, 599), pixel(400, 600), yellow)) << "ceiling";
        }
        releaseGl(window, gl);
        platform::destroyWindow(window);
        window = platform::Window{};
    }
}

TEST_F(GlWindowTest, NothingIsDrawnOnAZeroSizedProjectionUntilTheNextSize) {
    open(804, 592);
    World world;
    world.balls.push_back(ballAt(200.5, 150.5));
    setProjection(0, 0);
    drawScene(world, nullptr);
    EXPECT_EQ(pixel(200, 150), background);
    EXPECT_EQ(pixel(799, 300), background);
    setProjection(804, 592);
    drawScene(world, nullptr);
    EXPECT_EQ(pixel(200, 150), green);
}

TEST_F(GlWindowTest, FrameLeavesRedCurrentAfterDisksAndLineSmoothingOffAfterAChain) {
    struct Row {
        const char* name;
        bool chain;
        bool ball;
        bool lineSmooth;
        Rgb colour;
    };
    const Row rows[] = {
        {"empty world: the walls' yellow, smoothing as set up", false, false, true, yellow},
        {"a ball: the rim's red", false, true, true, red},
        {"a chain: smoothing switched off", true, false, false, red},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(804, 592);
        World world;
        if (row.chain) addChain(world, 3, false, {{100, 100}, {130, 100}, {160, 100}});
        if (row.ball) world.balls.push_back(ballAt(300, 300));
        drawScene(world, nullptr);
        EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, row.lineSmooth);
        EXPECT_EQ(glIsEnabled(GL_POLYGON_SMOOTH), GL_TRUE);
        GLfloat c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        EXPECT_EQ((Rgb{int(std::lround(c[0] * 255)), int(std::lround(c[1] * 255)), int(std::lround(c[2] * 255))}),
                  row.colour);
        GLint depth = 0;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
        EXPECT_EQ(depth, 1) << "every push has its pop";
        releaseGl(window, gl);
        platform::destroyWindow(window);
        window = platform::Window{};
    }
}

TEST_F(GlWindowTest, PresentsOnceAfterTheWholeFrameIsDrawn) {
    open(804, 592);
    World world;
    world.balls.push_back(ballAt(200.5, 150.5));
    std::vector<Rgb> atSwap;
    platform::setTraceHook([&](std::string_view line) {
        if (line == "swapBuffers") atSwap.push_back(pixel(200, 150));
    });
    drawScene(world, gl.windowDc);
    platform::setTraceHook(nullptr);
    ASSERT_EQ(atSwap.size(), 1u);
    EXPECT_EQ(atSwap[0], green) << "the ball is drawn before the frame is presented";
}

}  // namespace
}  // namespace pelvanto
