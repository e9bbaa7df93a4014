// After its first tick the step allocates nothing, on one thread or many: every global
// operator new of this program is counted while later ticks run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "tests/sim/world_fixture.h"

namespace {
std::atomic<long> allocations{0};

// Out of line, so that the compiler does not pair a new expression with free() and warn.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }

namespace pelvanto {
namespace {

using StepAllocation = WorldTest;

TEST_F(StepAllocation, LaterTicksAllocateNothing) {
    // Small enough for all pairs, large enough for the grid, and each on several threads.
    const struct {
        const char* name;
        int chains, nodes, balls, threads;
    } cases[] = {
        {"default world", 2, 20, 2, 1},
        {"grid world", 10, 20, 100, 1},
        {"grid world on 4 threads", 10, 20, 100, 4},
        {"default world on 3 threads", 2, 20, 2, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        constants._W = 1200;
        constants._cnt_pel = c.chains;
        constants._cnt_nodes = c.nodes;
        constants._cnt_balls = c.balls;
        auto w = build(2);
        w->setStepThreads(c.threads);
        w->step();
        const long before = allocations.load();
        // The start square bursts over these ticks: the grid's cells change size and number.
        for (int t = 0; t < 20; ++t) w->step();
        EXPECT_EQ(allocations.load() - before, 0);
    }
}

}  // namespace
}  // namespace pelvanto
