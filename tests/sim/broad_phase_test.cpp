// The grid contact pass against the all-pairs pass, bit for bit, on random worlds of every
// awkward kind: strays outside the box, coincident centres, wildly mixed radii, one huge
// radius, infinite and NaN coordinates, and everything piled into one cell.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "sim/broad_phase.h"
#include "tests/sim/world_fixture.h"

namespace pelvanto {
namespace {

using BroadPhase = WorldTest;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct RandomWorld {
    Box box;
    std::vector<Body> bodies;
};

// A maker fills `w.bodies` from the generator; the box is 800 x 600 unless it sets another.
using WorldMaker = std::function<void(std::mt19937_64&, RandomWorld&)>;

double uniform(std::mt19937_64& rng, double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
}

Body randomBody(std::mt19937_64& rng, double lo, double hi, double radius) {
    Body b = ballAt(uniform(rng, lo, hi), uniform(rng, lo * 0.75, hi * 0.75), radius);
    b.vel = {uniform(rng, -50, 50), uniform(rng, -50, 50), 0};
    return b;
}

void addBodies(std::mt19937_64& rng, RandomWorld& w, int count, double lo, double hi, double radius) {
    for (int i = 0; i < count; ++i) w.bodies.push_back(randomBody(rng, lo, hi, radius));
}

// Bodies in the rectangle [x0, x1) x [y0, y1).
void addBodiesIn(std::mt19937_64& rng, RandomWorld& w, int count, double x0, double x1, double y0, double y1) {
    for (int i = 0; i < count; ++i) {
        Body b = randomBody(rng, 0, 1, 6);
        b.pos = {uniform(rng, x0, x1), uniform(rng, y0, y1), 0};
        w.bodies.push_back(b);
    }
}

// Bit patterns, so that -0 and +0 differ and NaNs compare.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expectSameForces(const std::vector<Body>& got, const std::vector<Body>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        const Vector3 &g = got[i].force, &e = want[i].force;
        ASSERT_TRUE(sameBits(g.x, e.x) && sameBits(g.y, e.y) && sameBits(g.z, e.z))
            << "body " << i << ": (" << g.x << ", " << g.y << ", " << g.z << ") instead of (" << e.x << ", "
            << e.y << ", " << e.z << ")";
    }
}

std::vector<Body*> pointersTo(std::vector<Body>& bodies) {
    std::vector<Body*> p;
    for (Body& b : bodies) p.push_back(&b);
    return p;
}

// Every body's finished sum out of the grid, from the last body to the first.
void applySums(const ContactGrid& grid, const Box& box, std::vector<Body>& bodies) {
    for (std::size_t i = bodies.size(); i-- > 0;) grid.applySum(i, bodies[i], box, contactLawOf());
}

// The grid built and gathered in `parts` parts, as the threads of a step run them, in an
// awkward order: every loop from the last part to the first. Part p takes the p-th share of
// the list; its bodies all count as balls.
std::vector<Body> buildAndGatherInParts(const RandomWorld& w, ContactGrid& grid, int parts) {
    std::vector<Body> bodies = w.bodies;
    const std::vector<Body*> list = pointersTo(bodies);
    grid.beginBuild(list);
    for (int p = parts; p-- > 0;) {
        ContactGrid::PartRanges r;
        r.first[1] = list.size() * std::size_t(p) / std::size_t(parts);
        r.last[1] = list.size() * std::size_t(p + 1) / std::size_t(parts);
        grid.copyPart(list, p, r);
    }
    // A body moved too far for the lists of the build before: every part copied again.
    if (!grid.keepLists())
        for (int p = parts; p-- > 0;) {
            ContactGrid::PartRanges r;
            r.first[1] = list.size() * std::size_t(p) / std::size_t(parts);
            r.last[1] = list.size() * std::size_t(p + 1) / std::size_t(parts);
            grid.copyPart(list, p, r);
        }
    EXPECT_TRUE(grid.placeParts(w.box));
    for (int p = parts; p-- > 0;) grid.sortPart(p);
    std::vector<std::uint64_t> scratch(gatherScratchSize(bodies.size()));
    // In one part the whole gather, as on one thread; else shares of the gather independent of
    // the parts, as on threads.
    const int shares = 3 * parts + 1;
    if (parts == 1)
        grid.gather(w.box, scratch.data());
    else
        for (int s = shares; s-- > 0;) grid.gatherShare(w.box, s, shares, scratch.data());
    applySums(grid, w.box, bodies);
    return bodies;
}

// The reference forces and those of the grid: built in one part and in several, fresh and
// from the cells and bands of the build before.
void checkAgainstAllPairs(RandomWorld w, bool gridExpected = true) {
    std::vector<Body> reference = w.bodies;
    applyContactsAllPairs(w.box, pointersTo(reference));

    // A lone build, as the measures make, gathered on the calling thread.
    std::vector<Body> lone = w.bodies;
    const std::vector<Body*> loneList = pointersTo(lone);
    ContactGrid grid;
    ASSERT_EQ(grid.build(w.box, loneList), gridExpected);
    if (!gridExpected) return;
    std::vector<std::uint64_t> scratch(gatherScratchSize(lone.size()));
    grid.gather(w.box, scratch.data());
    applySums(grid, w.box, lone);
    expectSameForces(lone, reference);

    for (int parts : {1, 2, 3, 8}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        ContactGrid inParts;
        inParts.reserveFor(w.bodies.size(), parts);
        // Fresh cells first, then those chosen from the first build, as in a step.
        for (int build = 0; build < 2; ++build) expectSameForces(buildAndGatherInParts(w, inParts, parts), reference);
        // Then every body moved from where the lists were made, by less than they allow (for
        // bodies of radius 6 they hold to 0.9) and by more: the bits of the moved bodies.
        std::mt19937_64 rng{std::uint64_t(parts)};
        for (double reach : {0.05, 0.45, 0.85, 1.6, 4.0}) {
            SCOPED_TRACE("moved by up to " + std::to_string(reach));
            RandomWorld moved = w;
            for (Body& b : moved.bodies) {
                const double angle = uniform(rng, 0, 2 * M_PI), length = reach * uniform(rng, 0.9, 1.0);
                b.pos.x += length * std::cos(angle);
                b.pos.y += length * std::sin(angle);
            }
            std::vector<Body> want = moved.bodies;
            applyContactsAllPairs(moved.box, pointersTo(want));
            expectSameForces(buildAndGatherInParts(moved, inParts, parts), want);
        }
    }
}

TEST_F(BroadPhase, GridPassIsBitForBitTheAllPairsPass) {
    const struct {
        const char* name;
        WorldMaker make;
    } cases[] = {
        {"bodies spread over the box",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodies(rng, w, 300, 0, 800, 15); }},
        {"bodies inside and far outside the box",
         [](std::mt19937_64& rng, RandomWorld& w) {
             addBodies(rng, w, 150, 0, 800, 6);
             addBodies(rng, w, 150, -3000, 4000, 6);
         }},
        {"crowded enough that most bodies overlap",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodies(rng, w, 300, 100, 200, 6); }},
        {"coincident centres",
         [](std::mt19937_64& rng, RandomWorld& w) {
             for (int i = 0; i < 200; ++i) {
                 Body b = randomBody(rng, 0, 800, 6);
                 const int spot = int(uniform(rng, 0, 5));
                 b.pos = {300.0 + spot * 7, 250.0 + spot * 3, 0};
                 w.bodies.push_back(b);
             }
         }},
        {"radii from a hundredth to two hundred",
         [](std::mt19937_64& rng, RandomWorld& w) {
             for (int i = 0; i < 300; ++i)
                 w.bodies.push_back(randomBody(rng, 0, 800, std::exp(uniform(rng, std::log(0.01), std::log(200.0)))));
         }},
        {"negative and zero radii",
         [](std::mt19937_64& rng, RandomWorld& w) {
             for (int i = 0; i < 300; ++i) w.bodies.push_back(randomBody(rng, 0, 800, double(int(uniform(rng, -12, 12)))));
         }},
        // A negative radius reaches as far as its size: the pair test squares the sum.
        {"negative radii only, crowded",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodies(rng, w, 300, 200, 400, -6); }},
        // The few wide ones stay out of the cells, which are sized for the narrow.
        {"a few wide bodies among many narrow ones",
         [](std::mt19937_64& rng, RandomWorld& w) {
             addBodies(rng, w, 300, 0, 400, 6);
             addBodies(rng, w, int(uniform(rng, 1, 17)), 0, 400, uniform(rng, 13, 60));
         }},
        {"seventeen wide bodies, too many to keep out of the cells",
         [](std::mt19937_64& rng, RandomWorld& w) {
             addBodies(rng, w, 300, 0, 400, 6);
             addBodies(rng, w, 17, 0, 400, 15);
         }},
        {"one huge radius among small ones",
         [](std::mt19937_64& rng, RandomWorld& w) {
             addBodies(rng, w, 250, 0, 800, 6);
             w.bodies[std::size_t(uniform(rng, 0, 250))].radius = 1e6;
         }},
        {"infinite and NaN coordinates and NaN radii",
         [](std::mt19937_64& rng, RandomWorld& w) {
             addBodies(rng, w, 250, 0, 800, 15);
             const double odd[] = {inf, -inf, nan, 1e308, -1e308};
             for (int i = 0; i < 40; ++i) {
                 Body& b = w.bodies[std::size_t(uniform(rng, 0, 250))];
                 const double v = odd[int(uniform(rng, 0, 5))];
                 switch (int(uniform(rng, 0, 4))) {
                     case 0: b.pos.x = v; break;
                     case 1: b.pos.y = v; break;
                     case 2: b.pos.x = b.pos.y = v; break;
                     default: b.radius = nan; break;
                 }
             }
         }},
        // Rows then run across x, and the bands split the pile side by side.
        {"a crowded pile along the floor",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodiesIn(rng, w, 400, 0, 800, 0, 40); }},
        {"a crowded column up the wall",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodiesIn(rng, w, 400, 0, 40, 0, 600); }},
        {"everything in the start square",
         [](std::mt19937_64& rng, RandomWorld& w) { addBodies(rng, w, 300, 100, 120, 6); }},
        {"a box of no size",
         [](std::mt19937_64& rng, RandomWorld& w) {
             w.box = {0, 0};
             addBodies(rng, w, 200, -100, 100, 6);
         }},
        {"a box of NaN size",
         [](std::mt19937_64& rng, RandomWorld& w) {
             w.box = {nan, nan};
             addBodies(rng, w, 200, 0, 800, 6);
         }},
        {"a single body and no bodies",
         [](std::mt19937_64& rng, RandomWorld& w) {
             if (rng() % 2) addBodies(rng, w, 1, -10, 10, 15);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::uint64_t seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            std::mt19937_64 rng(seed);
            RandomWorld w{{600, 800}, {}};
            c.make(rng, w);
            checkAgainstAllPairs(w);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(BroadPhase, InfiniteRadiusLeavesThePassToAllPairs) {
    // An infinite radius touches every body; no grid can hold it, so the caller takes all pairs
    // (the step's fallback is checked in parallel_step_test.cpp).
    std::mt19937_64 rng(3);
    RandomWorld w{{600, 800}, {}};
    addBodies(rng, w, 100, 0, 800, 6);
    w.bodies[40].radius = inf;
    checkAgainstAllPairs(w, false);
}

TEST_F(BroadPhase, TouchingBodiesAreFoundWhateverTheirCells) {
    // Pairs that touch by a hair across a cell border, at exact rest distance (no touch), and
    // far outside the box where the border cells gather every stray.
    struct Case {
        const char* name;
        Vector3 a, b;
        double radius;
        bool touches;
    } cases[] = {
        {"a hair inside the contact, along x", {100, 100, 0}, {100 + 12 - 1e-12, 100, 0}, 6, true},
        {"exactly at the contact distance", {100, 100, 0}, {112, 100, 0}, 6, false},
        {"diagonal, just inside", {50, 50, 0}, {50 + 8.48, 50 + 8.48, 0}, 6, true},
        {"both far left of the box", {-5000, 300, 0}, {-5000 + 11, 300, 0}, 6, true},
        {"far apart, both outside", {-5000, 300, 0}, {9000, 300, 0}, 6, false},
        {"huge coordinates next to each other", {1e300, 300, 0}, {1e300, 305, 0}, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A crowd that makes the grid fine, then the pair under test at the end of the list.
        std::mt19937_64 rng(11);
        RandomWorld w{{600, 800}, {}};
        addBodies(rng, w, 200, 0, 800, 6);
        w.bodies.push_back(ballAt(c.a.x, c.a.y, c.radius));
        w.bodies.push_back(ballAt(c.b.x, c.b.y, c.radius));
        const std::vector<Body*> list = pointersTo(w.bodies);
        ContactGrid grid;
        ASSERT_TRUE(grid.build(w.box, list));
        std::vector<std::uint32_t> found(list.size());
        std::vector<std::uint64_t> scratch(gatherScratchSize(list.size()));
        const std::size_t m = grid.findTouching(std::uint32_t(list.size() - 2), true, found.data(), scratch.data());
        const bool foundPartner = m > 0 && found[m - 1] == list.size() - 1;
        EXPECT_EQ(foundPartner, c.touches);
        checkAgainstAllPairs(w);
    }
}

}  // namespace
}  // namespace pelvanto
