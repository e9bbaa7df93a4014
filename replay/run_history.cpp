// Snapshots, mouse records and the jumps between them. A jump puts the nearest snapshot (or
// a tick the last jump stepped through) into the World and steps on; the ticks stepped
// through are kept, so that going back one tick after another costs one restore each.
// When the memory bound is reached the older half of the snapshots is thinned to every
// other one, as long as no jump would step more than limits.longestReplay body-ticks;
// after that the oldest snapshot goes and the history starts later.

#include "replay/run_history.h"

#include <algorithm>
#include <cstring>

#include "replay/replay_file.h"

namespace pelvanto {

namespace {

bool sameBits(const Vector3& a, const Vector3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool sameMouse(const MouseAt& a, const MouseAt& b) {
    return a.held == b.held && (!a.held || (a.body == b.body && sameBits(a.target, b.target)));
}

// The mouse put into the World the one way every event acts on it.
void applyMouse(World& world, const MouseAt& m) {
    applyReplayEvent(world, m.held ? ReplayEvent{m.tick, ReplayEventKind::Press, m.body, m.target.x, m.target.y}
                                   : ReplayEvent{m.tick, ReplayEventKind::Release});
}

}  // namespace

void RunHistory::capture(const World& world, std::vector<BodyMotion>& into) {
    into.resize(world.bodies.size());
    for (std::size_t i = 0; i < world.bodies.size(); ++i) {
        const Body& b = *world.bodies[i];
        into[i] = BodyMotion{b.pos, b.vel, b.force};
    }
}

void RunHistory::restore(World& world, const Snapshot& s) const {
    for (std::size_t i = 0; i < world.bodies.size() && i < s.bodies.size(); ++i) {
        Body& b = *world.bodies[i];
        b.pos = s.bodies[i].pos;
        b.vel = s.bodies[i].vel;
        b.force = s.bodies[i].force;
    }
    applyMouse(world, mouseAfter(s.tick));
}

MouseAt RunHistory::mouseOf(const World& world, std::uint64_t tick) {
    MouseAt m;
    m.tick = tick;
    if (world.dragged) {
        m.held = true;
        m.body = bodyIndex(world, world.dragged);
        m.target = world.dragged->target;
    }
    return m;
}

MouseAt RunHistory::mouseAfter(std::uint64_t tick) const {
    const auto after = std::upper_bound(mice.begin(), mice.end(), tick,
                                        [](std::uint64_t t, const MouseAt& m) { return t < m.tick; });
    return after == mice.begin() ? startMouse : *std::prev(after);
}

void RunHistory::noteMouse(const World& world, std::uint64_t tick) {
    const MouseAt now = mouseOf(world, tick);
    if (!sameMouse(now, mouseAfter(tick))) mice.push_back(now);
}

void RunHistory::begin(const World& world, std::uint64_t tick) {
    snapshots.clear();
    cache.clear();
    mice.clear();
    firstTick = lastTick = tick;
    startMouse = mouseOf(world, tick);
    snapshots.push_back(Snapshot{tick, {}});
    capture(world, snapshots.back().bodies);
}

void RunHistory::beforeStep(const World& world, std::uint64_t tick) {
    if (started() && tick == lastTick) noteMouse(world, tick);
}

void RunHistory::afterStep(const World& world, std::uint64_t tick) {
    if (!started() || tick != lastTick + 1) return;
    lastTick = tick;
    if (tick % limits.interval == 0) {
        snapshots.push_back(Snapshot{tick, {}});
        capture(world, snapshots.back().bodies);
    }
    keepWithinBounds();
}

const RunHistory::Snapshot* RunHistory::nearest(std::uint64_t tick) const {
    const Snapshot* best = nullptr;
    const auto after = std::upper_bound(snapshots.begin(), snapshots.end(), tick,
                                        [](std::uint64_t t, const Snapshot& s) { return t < s.tick; });
    if (after != snapshots.begin()) best = &*std::prev(after);
    for (const Snapshot& c : cache)
        if (c.tick <= tick && (!best || c.tick > best->tick)) best = &c;
    return best;
}

bool RunHistory::seek(World& world, std::uint64_t from, std::uint64_t to) {
    if (!started() || to < firstTick || to > lastTick) return false;
    // The live end's mouse, which no step has recorded yet, is kept for coming back to it.
    if (from == lastTick) noteMouse(world, from);
    if (to == from) return true;
    if (to == from + 1 && from >= firstTick) {
        world.step();
        applyMouse(world, mouseAfter(to));
        return true;
    }
    const Snapshot* start = nearest(to);
    restore(world, *start);
    std::uint64_t tick = start->tick;
    if (tick == to) return true;
    // The ticks stepped through replace the cache, nearest to `to` kept when it cannot hold all.
    const std::size_t stateBytes = world.bodies.size() * sizeof(BodyMotion) + sizeof(Snapshot);
    const std::size_t room = std::max<std::size_t>(1, std::min<std::size_t>(limits.interval, limits.bytes / 4 / stateBytes));
    std::deque<Snapshot> stepped;
    while (tick < to) {
        world.step();
        ++tick;
        applyMouse(world, mouseAfter(tick));
        if (to - tick < room) {
            stepped.push_back(Snapshot{tick, {}});
            capture(world, stepped.back().bodies);
        }
    }
    cache = std::move(stepped);
    keepWithinBounds();
    return true;
}

void RunHistory::truncate(std::uint64_t tick) {
    if (!started() || tick >= lastTick) return;
    tick = std::max(tick, firstTick);
    const auto later = [tick](const auto& item) { return item.tick > tick; };
    snapshots.erase(std::remove_if(snapshots.begin(), snapshots.end(), later), snapshots.end());
    cache.erase(std::remove_if(cache.begin(), cache.end(), later), cache.end());
    mice.erase(std::remove_if(mice.begin(), mice.end(), later), mice.end());
    mice.shrink_to_fit();
    lastTick = tick;
}

std::size_t RunHistory::snapshotBytes() const {
    return snapshots.empty() ? 0 : snapshots.front().bodies.capacity() * sizeof(BodyMotion) + sizeof(Snapshot);
}

std::size_t RunHistory::bytes() const {
    const std::size_t each = snapshotBytes();
    return (snapshots.capacity() - snapshots.size()) * sizeof(Snapshot) + snapshots.size() * each +
           cache.size() * each + mice.capacity() * sizeof(MouseAt);
}

void RunHistory::keepWithinBounds() {
    const std::uint64_t bodies = std::max<std::uint64_t>(1, snapshots.empty() ? 1 : snapshots.front().bodies.size());
    const std::uint64_t widestGap = std::max(limits.interval, limits.longestReplay / bodies);
    while (bytes() > limits.bytes) {
        if (!cache.empty()) {
            cache.pop_front();
            continue;
        }
        if (snapshots.size() < 2) return;
        // Every other snapshot of the older half, where the gap it leaves is not too wide.
        const std::size_t half = snapshots.size() / 2;
        std::vector<Snapshot> kept;
        kept.reserve(snapshots.size());
        bool thinned = false;
        for (std::size_t i = 0; i < snapshots.size(); ++i) {
            const bool odd = i % 2 == 1 && i < half && i + 1 < snapshots.size();
            if (odd && snapshots[i + 1].tick - kept.back().tick <= widestGap) {
                thinned = true;
                continue;
            }
            kept.push_back(std::move(snapshots[i]));
        }
        snapshots = std::move(kept);
        if (thinned) continue;
        // Nothing could be thinned: the history starts at the next snapshot.
        const std::uint64_t next = snapshots[1].tick;
        startMouse = mouseAfter(next);
        mice.erase(mice.begin(), std::upper_bound(mice.begin(), mice.end(), next,
                                                  [](std::uint64_t t, const MouseAt& m) { return t < m.tick; }));
        mice.shrink_to_fit();
        snapshots.erase(snapshots.begin());
        firstTick = next;
    }
}

}  // namespace pelvanto
