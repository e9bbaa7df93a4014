// How an event of a recorded run acts on a World: the same code for the live mouse, the
// desktop program's replay and the headless runner, so a replay cannot drift from the run.

#include <algorithm>

#include "replay/replay_file.h"

namespace pelvanto {

void applyReplayEvent(World& world, const ReplayEvent& event) {
    switch (event.kind) {
        case ReplayEventKind::Press:
            // At most one body is ever marked dragged.
            if (world.dragged) world.dragged->dragged = false;
            world.dragged = nullptr;
            if (event.body < world.bodies.size()) {
                Body* body = world.bodies[event.body];
                world.dragged = body;
                body->dragged = true;
                body->target = Vector3{event.x, event.y, 0};
            }
            return;
        case ReplayEventKind::Move:
            if (world.dragged) world.dragged->target = Vector3{event.x, event.y, 0};
            return;
        case ReplayEventKind::Release:
            if (world.dragged) world.dragged->dragged = false;
            world.dragged = nullptr;
            return;
    }
}

std::size_t applyEventsAt(World& world, const std::vector<ReplayEvent>& events, std::size_t next,
                          std::uint64_t tick) {
    while (next < events.size() && events[next].tick <= tick) applyReplayEvent(world, events[next++]);
    return next;
}

std::size_t bodyIndex(const World& world, const Body* body) {
    return static_cast<std::size_t>(std::find(world.bodies.begin(), world.bodies.end(), body) -
                                    world.bodies.begin());
}

}  // namespace pelvanto
