// The step on any number of threads against the plain all-pairs substep on one, bit for bit,
// and the worker pool that splits its loops.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "sim/pair_lanes.h"
#include "sim/step_phases.h"
#include "sim/step_pool.h"
#include "tests/sim/world_fixture.h"
#include "tests/sim/world_hash.h"

namespace pelvanto {
namespace {

using ParallelStep = WorldTest;

struct Scenario {
    const char* name;
    void (*setConstants)();
    int ticks;
    void (*disturb)(World&);  // run on the built world before the first tick
    // Run before each tick on both worlds: what a user or a bug may do to a World mid-run.
    void (*betweenTicks)(World&, int tick) = nullptr;
    // The bodies stay close enough for the contact grid to reuse its candidate lists.
    bool reusesLists = false;
};

// The balls laid in rows along the floor, each row on the gaps of the one below, at rest.
void layPile(World& w) {
    for (std::size_t i = 0; i < w.balls.size(); ++i) {
        const std::size_t row = i / 25, column = i % 25;
        w.balls[i].pos = {20.0 + 12 * double(column) + 6 * double(row % 2), 6.0 + 10.4 * double(row), 0};
        w.balls[i].vel = {};
    }
}

void dragFifth(World& w) {
    w.bodies[5]->dragged = true;
    w.bodies[5]->target = {600, 450, 0};
    w.dragged = w.bodies[5];
}

const Scenario scenarios[] = {
    {"default world, one body dragged", [] {}, 12, dragFifth},
    {"rings and balls in a wide box",
     [] {
         constants._W = 1600;
         constants._H = 900;
         constants._cnt_pel = 12;
         constants._cnt_nodes = 20;
         constants._pel_circle = 1;
         constants._cnt_balls = 60;
         constants._RB = 9;
     },
     8, dragFifth},
    {"balls of every kind: a NaN, a huge one, strays",
     [] {
         constants._cnt_pel = 3;
         constants._cnt_nodes = 7;
         constants._cnt_balls = 120;
         constants._RB = 6;
     },
     6,
     [](World& w) {
         w.balls[3].pos.x = std::numeric_limits<double>::quiet_NaN();
         w.balls[7].radius = 200;
         w.balls[9].pos = {-900, 2000, 0};
         w.balls[10].pos = {-900, 2005, 0};
     }},
    // The grid takes its cells from the last substep's bodies and the drag phase lists the
    // dragged bodies once a tick: both must notice what changes between ticks.
    {"bodies teleported, grown, turned NaN and dragged in turn between ticks",
     [] {
         constants._W = 1200;
         constants._cnt_pel = 4;
         constants._cnt_nodes = 12;
         constants._cnt_balls = 200;
         constants._RB = 6;
     },
     10, [](World&) {},
     [](World& w, int tick) {
         Body& ball = w.balls[std::size_t(17 + tick)];
         switch (tick % 5) {
             case 0: ball.pos = {-5000.0 * tick, 9000, 0}; break;           // far outside the cells
             case 1: w.balls[40].radius = 6.0 + 40 * tick; break;          // wider than a cell
             case 2: ball.pos.y = std::numeric_limits<double>::quiet_NaN(); break;
             case 3: ball.vel = {30000, -20000, 0}; break;                  // crosses many cells
             default: break;
         }
         // A different body held each tick, and none on every third.
         for (Body* b : w.bodies) b->dragged = false;
         if (tick % 3 != 2) {
             Body* held = w.bodies[std::size_t(tick * 7) % w.bodies.size()];
             held->dragged = true;
             held->target = {300.0 + 50 * tick, 200, 0};
         }
     }},
    // Most balls turned NaN, which leaves the grid fewer records than the gather has shares.
    {"a few balls left among NaNs",
     [] {
         constants._cnt_pel = 0;
         constants._cnt_balls = 80;
         constants._RB = 6;
     },
     3,
     [](World& w) {
         for (std::size_t i = 0; i < w.balls.size(); i += 4)
             for (std::size_t k = i; k < i + 3; ++k) w.balls[k].pos.x = std::numeric_limits<double>::quiet_NaN();
     }},
    // No grid holds an infinite radius: for that tick the step takes every pair, then the grid
    // again with the radius put back.
    {"a radius turned infinite for one tick",
     [] {
         constants._cnt_pel = 2;
         constants._cnt_nodes = 10;
         constants._cnt_balls = 100;
         constants._RB = 6;
     },
     4, [](World&) {},
     [](World& w, int tick) {
         if (tick == 2) w.balls[30].radius = std::numeric_limits<double>::infinity();
         if (tick == 3) w.balls[30].radius = 6;
     }},
    // Nudges between ticks by less and by more than the candidate lists allow, a radius grown
    // past its neighbours, a ball turned NaN and then put back into the pile.
    {"a damped pile at rest, nudged between ticks",
     [] {
         constants._cnt_pel = 0;
         constants._cnt_balls = 300;
         constants._RB = 6;
         constants._kV = 20;
     },
     9, layPile,
     [](World& w, int tick) {
         switch (tick) {
             case 2: w.balls[50].pos.x += 0.5; break;
             case 3: w.balls[60].pos.x += 2; break;
             case 4: w.balls[70].radius += 10; break;
             case 5: w.balls[80].pos.y = std::numeric_limits<double>::quiet_NaN(); break;
             case 6: w.balls[80].pos = {w.balls[81].pos.x + 3, w.balls[81].pos.y, 0}; break;
             default: break;
         }
     },
     true},
};

TEST_F(ParallelStep, EveryThreadCountGivesTheBitsOfTheAllPairsSubstep) {
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        s.setConstants();
        auto reference = build(7);
        s.disturb(*reference);
        for (int t = 0; t < s.ticks; ++t) {
            if (s.betweenTicks) s.betweenTicks(*reference, t);
            for (int i = 0; i < substepsPerTick; ++i) runSubstepAllPairs(*reference);
        }
        const std::uint64_t want = stateHash(*reference);

        // The pair law in every lane width this CPU runs, the scalar law first.
        const LaneWidths widths = pairLaneWidths();
        for (std::size_t lanes = 0; lanes < widths.count; ++lanes) {
            usePairLanes(widths.width[lanes]);
            for (int threads : {1, 2, 8, 0}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", lanes " + std::to_string(widths.width[lanes]));
                auto w = build(7);
                s.disturb(*w);
                w->setStepThreads(threads);
                for (int t = 0; t < s.ticks; ++t) {
                    if (s.betweenTicks) s.betweenTicks(*w, t);
                    w->step();
                }
                EXPECT_EQ(stateHash(*w), want);
                if (s.reusesLists) {
                    EXPECT_GT(w->workspace->grid.substepsReused(), 0u);
                }
            }
        }
        usePairLanes(0);
        constants = Constants{};
    }
}

TEST_F(ParallelStep, ThreadCountCanChangeBetweenTicks) {
    auto reference = build(3);
    for (int t = 0; t < 6; ++t) reference->step();
    auto w = build(3);
    for (int threads : {8, 1, 3, 2, 0, 8}) {
        w->setStepThreads(threads);
        w->step();
    }
    EXPECT_EQ(stateHash(*w), stateHash(*reference));
}

// Each substep but a tick's last prepares the next one's bodies as it moves them: a tick cut
// short, by its count or by stopStep from another thread, must hold exactly the state of its
// whole substeps, forces included, and the next tick must go on from there.
TEST_F(ParallelStep, ATickCutShortHoldsTheStateOfItsWholeSubsteps) {
    // Bodies in flight with chains, and a pile that keeps its candidate lists.
    for (const Scenario* s : {&scenarios[1], &scenarios[5]}) {
        SCOPED_TRACE(s->name);
        s->setConstants();
        for (int threads : {1, 2}) {
            // A cut after that many substeps; 0 is the cut by stopStep, wherever it lands.
            for (int cut : {1, 2, 17, 29, 0}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", cut after " + std::to_string(cut));
                auto reference = build(7), w = build(7);
                s->disturb(*reference);
                s->disturb(*w);
                w->setStepThreads(threads);
                // A whole tick first, so that the cut tick keeps or rebuilds the grid of the last.
                w->step();
                for (int i = 0; i < substepsPerTick; ++i) runSubstepAllPairs(*reference);
                if (cut > 0) {
                    runSubsteps(*w, cut);
                } else {
                    std::thread stopper([&] {
                        while (w->substepsDone.load() < 3) std::this_thread::yield();
                        w->stopStep.store(true);
                    });
                    w->step();
                    stopper.join();
                    w->stopStep.store(false);
                }
                const int done = w->substepsDone.load();
                EXPECT_TRUE(cut == 0 || done == cut);
                for (int i = 0; i < done; ++i) runSubstepAllPairs(*reference);
                EXPECT_EQ(stateHash(*w), stateHash(*reference));
                w->step();
                for (int i = 0; i < substepsPerTick; ++i) runSubstepAllPairs(*reference);
                EXPECT_EQ(stateHash(*w), stateHash(*reference));
            }
        }
        constants = Constants{};
    }
}

// One thread steps a big world in parts, sorted band by band and gathered whole: the bits of
// the pool's parts, over whole ticks and a tick cut short.
TEST_F(ParallelStep, OneThreadInPartsGivesTheBitsOfThePool) {
    constants._W = 4000;
    constants._H = 3000;
    constants._cnt_pel = 10;
    constants._cnt_nodes = 20;
    constants._cnt_balls = 2 * int(bodiesPerSerialPart) + 500;
    constants._RB = 6;
    std::uint64_t hashes[2];
    for (int threads : {1, 2}) {
        auto w = build(5);
        // The balls on a lattice, each pressed a pixel into its neighbours: not the burst out of
        // the start square, but contacts in every band.
        for (std::size_t i = 0; i < w->balls.size(); ++i)
            w->balls[i].pos = {200.0 + 11 * double(i % 110), 400.0 + 11 * double(i / 110), 0};
        w->setStepThreads(threads);
        w->step();
        runSubsteps(*w, 7);
        w->step();
        if (threads == 1) {
            EXPECT_GT(w->workspace->parts, 1);
        }
        hashes[threads - 1] = stateHash(*w);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST(StepThreads, AutomaticCountFollowsTheWorldAndTheCoresItMayUse) {
    const int cores = availableCores();
    ASSERT_GE(cores, 1);
    const struct {
        const char* name;
        int requested;
        std::size_t bodies;
        int expected;  // -1: every core the process may use
    } cases[] = {
        {"a count asked for is used as given", 3, 10, 3},
        {"even above the cores", cores + 5, 100000, cores + 5},
        {"a small world takes one thread", 0, bodiesPerThread - 1, 1},
        {"a huge world takes every core, no more", 0, bodiesPerThread * std::size_t(cores) * 10, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolveStepThreads(c.requested, c.bodies), c.expected < 0 ? cores : c.expected);
    }
}

TEST(StepPool, EveryItemRunsOnceInContiguousChunks) {
    // Counts below, at and above the thread count, and one item.
    const struct {
        int threads;
        std::size_t count;
    } cases[] = {{1, 10}, {2, 1}, {3, 2}, {3, 3}, {4, 1000}, {8, 7}, {8, 9}, {8, 0}, {15, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.count) + " items");
        StepPool pool(c.threads);
        ASSERT_EQ(pool.threads(), c.threads);
        std::vector<std::atomic<int>> runs(c.count);
        std::atomic<int> badThread{0};
        auto body = [&](int thread, std::size_t first, std::size_t last) {
            if (thread < 0 || thread >= c.threads || first >= last) badThread.fetch_add(1);
            for (std::size_t i = first; i < last; ++i) runs[i].fetch_add(1);
        };
        for (int round = 0; round < 3; ++round) pool.forEachPart(c.count, body);
        EXPECT_EQ(badThread.load(), 0);
        for (std::size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 3) << "item " << i;
    }
}

TEST(StepPool, LoopsOfChangingSizesBackToBackRunEachItemOnceAndEnd) {
    // A worker still looking at the last loop's claims while the next, larger loop is being
    // published must not take a chunk of it under the old claim.
    StepPool pool(15);
    const std::size_t sizes[] = {34, 60, 7, 60, 15, 1000};
    std::vector<std::atomic<int>> runs(1000);
    auto body = [&](int, std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) runs[i].fetch_add(1, std::memory_order_relaxed);
    };
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int waited = 0; waited < 600 && !finished.load(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished.load()) {
            std::fprintf(stderr, "StepPool: a loop never ended\n");
            std::_Exit(1);
        }
    });
    int expected[1000] = {};
    for (int round = 0; round < 3000; ++round) {
        const std::size_t n = sizes[round % std::size(sizes)];
        pool.forEachPart(n, body);
        for (std::size_t i = 0; i < n; ++i) ++expected[i];
    }
    finished.store(true);
    watchdog.join();
    for (std::size_t i = 0; i < runs.size(); ++i) ASSERT_EQ(runs[i].load(), expected[i]) << "item " << i;
}

TEST(StepPool, ALoopFinishesWhileAWorkerSleepsAndTheNextOneStillReachesIt) {
    // Loops far apart let the workers fall asleep; each must wake for the next.
    StepPool pool(4);
    std::atomic<int> items{0};
    auto body = [&](int, std::size_t first, std::size_t last) { items.fetch_add(int(last - first)); };
    for (int round = 0; round < 4; ++round) {
        pool.forEachPart(100, body);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(items.load(), 400);
}

}  // namespace
}  // namespace pelvanto
