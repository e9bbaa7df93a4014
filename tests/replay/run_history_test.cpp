// The history of a run: every tick it reaches, by any road, is the tick the run had, bit for
// bit and with the mouse as it was; going on live from a tick forgets the old future; and the
// memory stays within its bound while the ticks stay exact.

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "replay/replay_file.h"
#include "replay/run_history.h"
#include "replay/world_state.h"

namespace pelvanto {
namespace {

// The bodies and the mouse at one tick.
struct Moment {
    WorldState bodies;
    std::size_t held = 0;  // bodies.size() when none
    Vector3 target;
};

Moment momentOf(const World& world) {
    Moment m;
    captureWorldState(world, m.bodies);
    m.held = bodyIndex(world, world.dragged);
    if (world.dragged) m.target = world.dragged->target;
    return m;
}

bool same(const Moment& a, const Moment& b) {
    return a.bodies.size() == b.bodies.size() &&
           std::memcmp(a.bodies.data(), b.bodies.data(), a.bodies.size() * sizeof(BodyState)) == 0 && a.held == b.held &&
           std::memcmp(&a.target, &b.target, sizeof a.target) == 0;
}

// What the mouse does in the live run before the step from `tick`: presses, moves, releases.
void liveMouse(World& world, std::uint64_t tick) {
    if (tick == 5) applyReplayEvent(world, {tick, ReplayEventKind::Press, 3, 500, 400});
    if (tick > 10 && tick < 20) applyReplayEvent(world, {tick, ReplayEventKind::Move, 0, 500.0 + tick, 400.0 - tick});
    if (tick == 30) applyReplayEvent(world, {tick, ReplayEventKind::Release});
    if (tick == 41) applyReplayEvent(world, {tick, ReplayEventKind::Press, 22, 100, 100});
    if (tick == 41) applyReplayEvent(world, {tick, ReplayEventKind::Move, 0, -0.0, 250});
}

class RunHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        constants._cnt_pel = 1;
        constants._cnt_nodes = 20;
        constants._cnt_balls = 3;
        constants._kV = 0.5;
    }
    void TearDown() override { constants = Constants{}; }

    // Runs `world` live from `from` to `to` with the history following, noting every moment.
    void runLive(World& world, RunHistory& history, std::uint64_t from, std::uint64_t to,
                 std::map<std::uint64_t, Moment>& moments, void (*mouse)(World&, std::uint64_t) = liveMouse) {
        for (std::uint64_t t = from; t < to; ++t) {
            mouse(world, t);
            moments[t] = momentOf(world);
            history.beforeStep(world, t);
            world.step();
            history.afterStep(world, t + 1);
        }
        moments[to] = momentOf(world);
    }
};

TEST_F(RunHistoryTest, EveryTickReachedIsTheTickTheRunHad) {
    World world;
    world.build(4);
    RunHistory history(HistoryLimits{std::size_t(64) << 20, 16, std::uint64_t(1) << 22});
    history.begin(world, 0);
    std::map<std::uint64_t, Moment> moments;
    runLive(world, history, 0, 150, moments);
    // The live end holds a body that no step has read yet; coming back to it finds it held.
    applyReplayEvent(world, {150, ReplayEventKind::Press, 7, 300, 300});
    moments[150] = momentOf(world);
    // Back one by one, by 64, forward one by one, to the ends, across snapshots and within.
    const std::uint64_t road[] = {149, 148, 147, 83, 84, 85, 86, 21, 5, 6, 4, 0, 1, 2, 64, 63, 62, 149, 150, 30, 31, 41, 42, 150};
    std::uint64_t at = 150;
    for (std::uint64_t to : road) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(history.seek(world, at, to));
        at = to;
        EXPECT_TRUE(same(momentOf(world), moments[to]));
    }
    EXPECT_FALSE(history.seek(world, at, 151));
    EXPECT_TRUE(same(momentOf(world), moments[150]));
}

TEST_F(RunHistoryTest, GoingOnFromAnEarlierTickForgetsTheOldFuture) {
    World world;
    world.build(4);
    RunHistory history(HistoryLimits{std::size_t(64) << 20, 16, std::uint64_t(1) << 22});
    history.begin(world, 0);
    std::map<std::uint64_t, Moment> moments;
    runLive(world, history, 0, 90, moments);
    ASSERT_TRUE(history.seek(world, 90, 35));
    history.truncate(35);
    EXPECT_EQ(history.last(), 35u);
    // Another future, with its own drag, from the very world the first run had at tick 35.
    auto otherMouse = [](World& w, std::uint64_t t) {
        if (t == 36) applyReplayEvent(w, {t, ReplayEventKind::Press, 21, 700, 500});
    };
    std::map<std::uint64_t, Moment> other;
    runLive(world, history, 35, 70, other, otherMouse);
    World fresh;
    fresh.build(4);
    std::map<std::uint64_t, Moment> truth;
    RunHistory unused;
    runLive(fresh, unused, 0, 35, truth);
    runLive(fresh, unused, 35, 70, truth, otherMouse);
    std::uint64_t at = 70;
    for (std::uint64_t to : {69u, 50u, 36u, 20u, 35u, 64u, 70u}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(history.seek(world, at, to));
        at = to;
        EXPECT_TRUE(same(momentOf(world), truth[to]));
    }
}

// A bound of a few snapshots over a long run: the memory never passes it, the oldest are
// thinned and then dropped, and every tick still held is exact.
TEST_F(RunHistoryTest, MemoryStaysWithinItsBound) {
    World world;
    world.build(9);
    const std::size_t bound = 24 * (world.bodies.size() * sizeof(BodyMotion) + 64) + 4096;
    RunHistory history(HistoryLimits{bound, 8, 200 * world.bodies.size()});
    history.begin(world, 0);
    std::map<std::uint64_t, Moment> moments;
    std::size_t most = 0;
    for (std::uint64_t t = 0; t < 3000; t += 100) {
        runLive(world, history, t, t + 100, moments);
        most = std::max(most, history.bytes());
    }
    EXPECT_LE(most, bound);
    EXPECT_GT(history.first(), 0u);
    EXPECT_EQ(history.last(), 3000u);
    std::uint64_t at = 3000;
    for (std::uint64_t to : {history.first(), history.first() + 1, (history.first() + 3000) / 2, 2999ul, 3000ul}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(history.seek(world, at, to));
        at = to;
        EXPECT_TRUE(same(momentOf(world), moments[to]));
    }
    EXPECT_FALSE(history.seek(world, at, history.first() - 1));
}

}  // namespace
}  // namespace pelvanto
