#pragma once
// The history of a run, for going back and forward through it exactly: the bodies at every
// so many ticks plus the mouse at every step, in bounded memory. Any tick of it is reached by
// putting the nearest earlier snapshot into the World and stepping it on with the mouse as the
// run had it; the simulation is exact, so that is the very tick the run had, bit for bit.
//
// Ticks are counted as the window counts them: the state "at tick t" is the World after t
// steps with the mouse as the run left it at t, which is what the step to t + 1 reads.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "sim/world.h"

namespace pelvanto {

// What of a body a snapshot keeps: everything of it that a step changes.
struct BodyMotion {
    Vector3 pos;
    Vector3 vel;
    Vector3 force;
};

// The mouse as the step from `tick` reads it: the held body and its target, or none.
struct MouseAt {
    std::uint64_t tick = 0;
    bool held = false;
    std::uint64_t body = 0;
    Vector3 target;
};

struct HistoryLimits {
    std::size_t bytes = std::size_t(256) << 20;  // snapshots, the mouse and the cache together
    std::uint64_t interval = 64;                 // ticks between snapshots, before thinning
    // Thinning never leaves more body-ticks than this to step through for one jump; beyond
    // it the oldest snapshot goes and the history starts later.
    std::uint64_t longestReplay = std::uint64_t(1) << 22;
};

class RunHistory {
public:
    explicit RunHistory(HistoryLimits limits = {}) : limits(limits) {}

    // Forgets everything: the history starts with `world` at `tick`.
    void begin(const World& world, std::uint64_t tick);
    // The live run, at the end of the history, is about to step from `tick`: its mouse.
    void beforeStep(const World& world, std::uint64_t tick);
    // The live run has stepped to `tick`, one past the end of the history.
    void afterStep(const World& world, std::uint64_t tick);

    // Puts `world`, now at tick `from`, at tick `to` as the run had it; false, with nothing
    // changed, when `to` is outside first() to last(). Leaving the end keeps its mouse.
    bool seek(World& world, std::uint64_t from, std::uint64_t to);
    // The run goes on live from `tick`: everything after it is forgotten.
    void truncate(std::uint64_t tick);

    std::uint64_t first() const { return firstTick; }
    std::uint64_t last() const { return lastTick; }
    bool started() const { return !snapshots.empty(); }
    // Memory held, in bytes: snapshots, cache and mouse records.
    std::size_t bytes() const;
    std::size_t snapshotCount() const { return snapshots.size(); }

private:
    struct Snapshot {
        std::uint64_t tick = 0;
        std::vector<BodyMotion> bodies;
    };

    static void capture(const World& world, std::vector<BodyMotion>& into);
    void restore(World& world, const Snapshot& s) const;
    // The mouse the run left tick `tick` with.
    MouseAt mouseAfter(std::uint64_t tick) const;
    static MouseAt mouseOf(const World& world, std::uint64_t tick);
    void noteMouse(const World& world, std::uint64_t tick);
    // The snapshot or cached state nearest at or before `tick`.
    const Snapshot* nearest(std::uint64_t tick) const;
    void keepWithinBounds();
    std::size_t snapshotBytes() const;

    HistoryLimits limits;
    std::vector<Snapshot> snapshots;  // by tick; the first is at firstTick
    std::deque<Snapshot> cache;       // the ticks the last jump stepped through, by tick
    std::vector<MouseAt> mice;        // each change of the mouse, by tick
    MouseAt startMouse;               // the mouse before the first record
    std::uint64_t firstTick = 0;
    std::uint64_t lastTick = 0;
};

}  // namespace pelvanto
