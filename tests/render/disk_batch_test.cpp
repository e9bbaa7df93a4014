// Frames whose disks go to GL in batches against the same frames drawn disk by disk with the
// circle list under each disk's own translation and scale, read back whole with glReadPixels:
// every pixel and the GL state left must be the same, on crowds where a wrongly ordered or
// wrongly placed disk would show.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/scene.h"
#include "tests/render/crowds.h"
#include "tests/render/gl_window.h"

namespace pelvanto {
namespace {

// Each disk as one call of the circle list at its translation and scale.
void drawDiskByList(const Body& body, const std::array<std::uint8_t, 3>& fill) {
    glColor3ub(fill[0], fill[1], fill[2]);
    glPushMatrix();
    glTranslated(body.pos.x, body.pos.y, 0);
    glScaled(body.radius, body.radius, 0);
    glCallList(circleList);
    glPopMatrix();
}

// The frame as drawWorld draws it, every disk drawn by the list and none left out.
void drawWorldDiskByDisk(const World& world) {
    glClearColor(0.2f, 0.0f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    drawWalls();
    // The links as drawChain draws them: no disk touches an area left of everything.
    const double none = -std::numeric_limits<double>::infinity();
    const VisibleArea nowhere{none, none};
    for (const Chain& chain : world.chains) {
        drawChain(chain, nowhere);
        int k = 0;
        for (const Node& node : chain) drawDiskByList(node, nodeColour(++k));
    }
    for (const Body& ball : world.balls) drawDiskByList(ball, {0, 255, 0});
}

// What a frame leaves for the next one to start from.
struct LeftState {
    std::vector<float> colour = std::vector<float>(4);
    GLboolean lineSmooth = GL_FALSE;
    std::vector<float> modelview = std::vector<float>(16);
    GLint depth = 0, mode = 0;

    static LeftState read() {
        LeftState s;
        glGetFloatv(GL_CURRENT_COLOR, s.colour.data());
        s.lineSmooth = glIsEnabled(GL_LINE_SMOOTH);
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview.data());
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &s.depth);
        glGetIntegerv(GL_MATRIX_MODE, &s.mode);
        return s;
    }
    bool operator==(const LeftState& o) const {
        return colour == o.colour && lineSmooth == o.lineSmooth && modelview == o.modelview && depth == o.depth &&
               mode == o.mode;
    }
};

enum class Crowd { pile, edges, giants, undecided };

// The crowd over what a width x height view shows of the box.
std::vector<Body> makeCrowd(Crowd crowd, double width, double height, double pixel) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    std::vector<Body> disks = pileOnTheFloor(width, 6, 12, 7);
    if (crowd == Crowd::edges) disks = crowdAtEdges(width, height, 3.5 * pixel);
    if (crowd == Crowd::giants) {
        // Over a heap and under one, so that both orders show.
        const auto giants = giantsAround(width, height);
        disks.insert(disks.begin() + disks.size() / 2, giants.begin(), giants.end());
    }
    if (crowd == Crowd::undecided) {
        // Disks whose extent cannot be known, in the middle of the heap.
        const Body odd[] = {ballAt(nan, 40, 6), ballAt(300, nan, 6), ballAt(200, 40, nan), ballAt(inf, 30, 6),
                            ballAt(250, 30, inf), ballAt(-inf, -inf, 6), ballAt(150, 20, 1e30),
                            ballAt(1e300, 50, 6), ballAt(100, 30, -1e200), ballAt(3.4028235e38, 40, 6)};
        const std::size_t n = std::size(odd);
        for (std::size_t i = 0; i < n; ++i)
            disks.insert(disks.begin() + std::ptrdiff_t(disks.size() * (i + 1) / (n + 1)), odd[i]);
    }
    return disks;
}

using DiskBatchTest = GlWindowTest;

TEST_F(DiskBatchTest, BatchedDisksDrawTheFrameOfDisksDrawnOneByOne) {
    struct Row {
        const char* name;
        int windowWidth, windowHeight;  // the client area read back
        int viewWidth, viewHeight;      // the projection drawn with
        double scale;                   // window pixels per box pixel
        Crowd crowd;
        int chains;                     // chains of 150 nodes taken from the crowd first
    };
    const Row rows[] = {
        {"a heap of balls along the floor", 804, 592, 804, 592, 1, Crowd::pile, 0},
        {"chains in the heap, links under their disks", 804, 592, 804, 592, 1, Crowd::pile, 3},
        {"a crowd at the edges and corners", 804, 592, 804, 592, 1, Crowd::edges, 1},
        {"radii larger than the window", 804, 592, 804, 592, 1, Crowd::giants, 0},
        {"a window smaller than the box", 300, 200, 300, 200, 1, Crowd::pile, 1},
        {"a projection smaller than the window", 640, 480, 400, 300, 1, Crowd::pile, 0},
        {"a box scaled down to fit the window", 804, 592, 804, 592, 0.4, Crowd::pile, 2},
        {"disks at NaN or infinite places or sizes", 804, 592, 804, 592, 1, Crowd::undecided, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.windowWidth, row.windowHeight);
        setProjection(row.viewWidth, row.viewHeight, row.scale);
        const double shownWidth = row.viewWidth / row.scale, shownHeight = row.viewHeight / row.scale;
        const auto disks = makeCrowd(row.crowd, shownWidth, shownHeight, 1 / row.scale);
        World world;
        std::size_t i = 0;
        for (int c = 0; c < row.chains; ++c) {
            world.chains.emplace_back();
            buildChain(world.chains.back(), 150, c % 2 == 1);
            for (Node& node : world.chains.back()) node.pos = disks[i++].pos;
        }
        for (; i < disks.size(); ++i) world.balls.push_back(disks[i]);

        // Each frame from the state a frame starts with: the first chain turns smoothing off.
        glEnable(GL_LINE_SMOOTH);
        drawWorld(world);
        glFlush();
        const auto batched = readFrame(row.windowWidth, row.windowHeight);
        const LeftState batchedState = LeftState::read();

        glEnable(GL_LINE_SMOOTH);
        drawWorldDiskByDisk(world);
        glFlush();
        const auto oneByOne = readFrame(row.windowWidth, row.windowHeight);
        EXPECT_TRUE(LeftState::read() == batchedState);
        EXPECT_EQ(frameDifference(oneByOne, batched, row.windowWidth), "");
        EXPECT_GT(greenPixels(oneByOne), 0u);

        // The batch's buffers, kept from the frame before, hold nothing of it.
        glEnable(GL_LINE_SMOOTH);
        drawWorld(world);
        glFlush();
        EXPECT_EQ(frameDifference(oneByOne, readFrame(row.windowWidth, row.windowHeight), row.windowWidth), "");
        close();
    }
}

// Every primitive GL's feedback mode reports while `draw` runs, each as the bits of its
// token and window coordinates and colours, sorted: batches change the order of disks that
// cannot overlap, never what is drawn.
template <typename Draw>
std::vector<std::vector<std::uint32_t>> feedbackPrimitives(Draw draw, std::size_t room) {
    std::vector<GLfloat> buffer(room);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    const GLint used = glRenderMode(GL_RENDER);
    EXPECT_GE(used, 0) << "feedback buffer too small";
    constexpr std::size_t vertexFloats = 3 + 4;  // x, y, z and RGBA
    std::vector<std::vector<std::uint32_t>> primitives;
    auto bits = [](GLfloat f) {
        std::uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    for (std::size_t i = 0; i < std::size_t(std::max(used, 0));) {
        const GLfloat token = buffer[i++];
        std::size_t vertices = 0;
        if (token == GL_POLYGON_TOKEN) vertices = std::size_t(buffer[i++]);
        else if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) vertices = 2;
        else if (token == GL_POINT_TOKEN) vertices = 1;
        else ADD_FAILURE() << "unexpected feedback token " << token;
        std::vector<std::uint32_t> primitive{bits(token)};
        for (std::size_t f = 0; f < vertices * vertexFloats && i < buffer.size(); ++f) primitive.push_back(bits(buffer[i++]));
        primitives.push_back(primitive);
    }
    std::sort(primitives.begin(), primitives.end());
    return primitives;
}

// Disks anywhere around the view, of any size from a fraction of a pixel to beyond the window,
// at positions and radii with all their bits set, in views whose scale is no power of two.
TEST_F(DiskBatchTest, BatchedOutlinesAreTheVerticesGlComputesToTheLastBit) {
    struct Row {
        const char* name;
        int width, height;
        double scale;
    };
    const Row rows[] = {
        {"the default window", 804, 592, 1},
        {"an odd window size", 803, 591, 1},
        {"a box scaled down to fit", 804, 592, 0.37},
        {"a box scaled up", 640, 480, 2.9},
    };
    std::mt19937 random(11);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        open(row.width, row.height);
        setProjection(row.width, row.height, row.scale);
        const double shownWidth = row.width / row.scale, shownHeight = row.height / row.scale;
        std::uniform_real_distribution<double> across(-0.1 * shownWidth, 1.1 * shownWidth);
        std::uniform_real_distribution<double> up(-0.1 * shownHeight, 1.1 * shownHeight);
        std::uniform_real_distribution<double> size(-3, 2.5);  // log10 of the radius in window pixels
        World world;
        world.chains.emplace_back();
        buildChain(world.chains.back(), 300, false);
        for (Node& node : world.chains.back()) {
            node.pos = {across(random), up(random), 0};
            node.radius = std::pow(10.0, size(random)) / row.scale;
        }
        for (int i = 0; i < 1500; ++i) world.balls.push_back(ballAt(across(random), up(random), std::pow(10.0, size(random)) / row.scale));

        const std::size_t room = 400 * (world.balls.size() + 300) + 1000;
        glEnable(GL_LINE_SMOOTH);
        const auto batched = feedbackPrimitives([&] { drawWorld(world, VisibleArea()); }, room);
        glEnable(GL_LINE_SMOOTH);
        const auto oneByOne = feedbackPrimitives([&] { drawWorldDiskByDisk(world); }, room);
        EXPECT_GT(oneByOne.size(), 1800u * 2);
        EXPECT_TRUE(batched == oneByOne) << batched.size() << " primitives batched, " << oneByOne.size() << " one by one";
        close();
    }
}

}  // namespace
}  // namespace pelvanto
