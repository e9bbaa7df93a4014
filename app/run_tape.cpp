// Recording and replaying runs in the desktop program. A press is written with the ticks
// done before it; moves are gathered and written once a tick, just before its step, since
// only the target at the step acts on the World.

#include "app/run_tape.h"

#include <algorithm>
#include <cstdio>

#include "app/sandbox.h"
#include "config/constants.h"
#include "replay/world_state.h"

namespace pelvanto {

bool RunTape::loadReplay(const AppOptions& options) {
    if (!options.replayPath) return true;
    std::string error;
    recording = readReplayFile(*options.replayPath, error);
    if (!recording) {
        std::fprintf(stderr, "pelvanto: %s; exiting\n", error.c_str());
        return false;
    }
    constants = recording->constants;
    replaying = true;
    // replaying ends at the end tick, while followsReplay stays set until detach, so that a rewind
    // to before the end can take the replay up again.
    followsReplay = true;
    replayPath = *options.replayPath;
    return true;
}

std::string RunTape::replayProgress(std::uint64_t shown) const {
    if (!replaying) return std::string();
    return "replay, tick " + std::to_string(shown) + " of " + std::to_string(recording->endTick);
}

std::uint32_t RunTape::seed(const AppOptions& options) const {
    // Needs loadReplay to have run: before that the recording is empty and its seed would be
    // passed over.
    if (recording) return recording->seed;
    if (options.seed) return *options.seed;
    return clockSeed();
}

bool RunTape::start(const AppOptions& options, World& world, std::uint32_t seed) {
    keepsWholeTick = options.finalStatePath.has_value();
    // Save and F5 use the constants file also with --replay; no output may be it or the replay.
    files.reads("the constants file", options.configPath ? *options.configPath : "consts.ini");
    if (options.replayPath) files.reads("the --replay file", *options.replayPath);
    if (options.statePath) files.reads("the --state file", *options.statePath);
    std::string error;
    // The final state first: a recording empties its file as soon as it is claimed.
    if (options.finalStatePath &&
        !files.writes("--final-state", *options.finalStatePath, WriteMode::Replace, finalState, error)) {
        std::fprintf(stderr, "pelvanto: %s; exiting\n", error.c_str());
        return false;
    }
    if (options.recordPath) {
        if (!files.writes("--record", *options.recordPath, WriteMode::Stream, writer.output(), error) ||
            !writer.begin(seed, constants, error)) {
            std::fprintf(stderr, "pelvanto: %s; exiting\n", error.c_str());
            // The run does not start, so a claim made above on the final-state file is given up as
            // well.
            finalState.release();
            return false;
        }
        recordPath = *options.recordPath;
        // A copy of what the header was given, for beforeStep to compare with the live constants
        // before each tick.
        recordedConstants = constants;
    }
    if (replaying) {
        // Events of tick 0 act before the first step, so they are applied here; afterStep handles
        // the later ones. nextEvent moves past the events applied, and the loop copies just those
        // to the new recording, which is how --replay with --record writes the run again.
        const std::size_t from = nextEvent;
        nextEvent = applyEventsAt(world, recording->events, nextEvent, 0);
        for (std::size_t i = from; i < nextEvent; ++i) record(recording->events[i]);
        replaying = recording->endTick > 0;
        if (!replaying)
            std::fprintf(stderr, "pelvanto: --replay %s has no ticks to play; the run goes on live\n",
                         replayPath.c_str());
    }
    return true;
}

void RunTape::record(const ReplayEvent& event) {
    if (!writer.isOpen()) return;
    // A press and a move both carry a target. Remembering it here, also for events copied from a
    // replay, keeps beforeStep from writing the same target a second time.
    if (event.kind != ReplayEventKind::Release) writtenTarget = Vector3{event.x, event.y, 0};
    std::string error;
    if (!writer.write(event, error)) {
        std::fprintf(stderr, "pelvanto: %s; the recording stops here\n", error.c_str());
        writeFailed = true;
    }
}

void RunTape::apply(World& world, ReplayEvent event) {
    event.tick = ticks;
    // Read before the event acts, since a release matters to the file only if a body was held. A
    // press that leaves nothing held is turned into a release first, so it too is written only
    // when it let a body go.
    const bool wasHolding = world.dragged != nullptr;
    applyReplayEvent(world, event);
    if (event.kind == ReplayEventKind::Move) return;
    if (event.kind == ReplayEventKind::Press && !world.dragged) event.kind = ReplayEventKind::Release;
    if (event.kind == ReplayEventKind::Release && !wasHolding) return;
    if (stepping) heldEvents.push_back(event);
    else record(event);
}

// Also part of a step's normal end, called by afterStep. Held events are written with the tick
// they carry: applied during the step that follows tick 41, they say 41 if that step is dropped
// and 42 if afterStep has renumbered them.
void RunTape::dropStep() {
    stepping = false;
    for (const ReplayEvent& event : heldEvents) record(event);
    heldEvents.clear();
}

void RunTape::detach(const char* why) {
    if (replaying)
        std::fprintf(stderr, "pelvanto: --replay %s ends at tick %llu of %llu: %s; the run goes on live\n",
                     replayPath.c_str(), static_cast<unsigned long long>(ticks),
                     static_cast<unsigned long long>(recording->endTick), why);
    replaying = false;
    followsReplay = false;
    if (!writer.isOpen()) return;
    std::string error;
    if (writer.end(ticks, error))
        std::fprintf(stderr, "pelvanto: --record %s ends at tick %llu: %s\n", recordPath.c_str(),
                     static_cast<unsigned long long>(ticks), why);
    else {
        std::fprintf(stderr, "pelvanto: %s\n", error.c_str());
        writeFailed = true;
    }
}

void RunTape::rewind(std::uint64_t tick, const World& world) {
    // Going back to the present tick, or to a later one, changes nothing.
    if (tick >= ticks) return;
    ticks = tick;
    if (writer.isOpen()) {
        std::string error;
        if (!writer.dropAfter(tick, error)) {
            std::fprintf(stderr, "pelvanto: --record: %s; the recording stops here\n", error.c_str());
            writeFailed = true;
        }
        // The lines kept end with the mouse as the World has it now.
        if (world.dragged) writtenTarget = world.dragged->target;
    }
    if (followsReplay) {
        const auto& events = recording->events;
        // Finds the first event later than tick; those at tick itself count as already in the
        // World handed in. With events at ticks 3, 5, 5 and 8, a rewind to 5 goes on with the one
        // at 8. The search needs the events in tick order.
        nextEvent = static_cast<std::size_t>(
            std::upper_bound(events.begin(), events.end(), tick,
                             [](std::uint64_t t, const ReplayEvent& e) { return t < e.tick; }) -
            events.begin());
        replaying = tick < recording->endTick;
    }
}

void RunTape::keepWholeTick(const World& world) {
    if (keepsWholeTick) captureWorldState(world, lastWholeTick);
}

void RunTape::beforeStep(const World& world) {
    stepping = true;
    keepWholeTick(world);
    // A replay file holds one set of constants for the whole run.
    if (writer.isOpen() && !sameConstants(constants, recordedConstants))
        detach("a constant changed in the panel, which a replay file cannot hold");
    if (!world.dragged || !writer.isOpen()) return;
    // Moves are written from the target the World has now, so ten moves between two ticks give one
    // line, and a mouse back where it was gives none.
    const Vector3& t = world.dragged->target;
    if (t.x != writtenTarget.x || t.y != writtenTarget.y) record(ReplayEvent{ticks, ReplayEventKind::Move, 0, t.x, t.y});
}

void RunTape::afterStep(World& world) {
    // Counted first, because the held events and the recording's events now due both belong to the
    // tick just completed.
    ++ticks;
    for (ReplayEvent& event : heldEvents) event.tick = ticks;
    dropStep();
    if (!replaying) return;
    const std::size_t from = nextEvent;
    nextEvent = applyEventsAt(world, recording->events, nextEvent, ticks);
    for (std::size_t i = from; i < nextEvent; ++i) record(recording->events[i]);
    if (ticks >= recording->endTick) {
        replaying = false;
        std::fprintf(stderr, "pelvanto: --replay %s has played its %llu ticks; the run goes on live\n",
                     replayPath.c_str(), static_cast<unsigned long long>(ticks));
    }
}

bool RunTape::end(const World& world) {
    // A tick under way at the end never happened.
    dropStep();
    bool ok = !writeFailed;
    std::string error;
    // Comes after dropStep, so that events held from an unfinished tick are written before the end
    // line.
    if (writer.isOpen() && !writer.end(ticks, error)) {
        std::fprintf(stderr, "pelvanto: %s\n", error.c_str());
        ok = false;
    }
    if (finalState.claimed()) {
        // A step cut short leaves no whole tick in the World: the state before it is the last.
        const bool written = finalState.replace(
            [&](std::FILE* out) {
                // start sets keepsWholeTick whenever it claims this file, so beforeStep has stored
                // the bodies as they were before the step that was cut.
                return stepCutShort ? writeWorldState(out, lastWholeTick) : writeWorldState(out, world);
            },
            error);
        if (!written) {
            std::fprintf(stderr, "pelvanto: %s\n", error.c_str());
            ok = false;
        }
    }
    return ok;
}

}  // namespace pelvanto
