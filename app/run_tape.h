#pragma once
// The desktop program's recorded runs: --record writes the run as it happens, --replay plays
// a recording back tick by tick before the run goes on live, and --final-state writes the
// bodies' state on exit in pelvanto-sim's format. The window calls it from its mouse
// handlers, its tick and its end; events act on the World only through applyReplayEvent.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/options.h"
#include "files/user_files.h"
#include "replay/replay_file.h"
#include "replay/world_state.h"
#include "sim/world.h"

namespace pelvanto {

class RunTape {
public:
    // Before the World is built: reads the --replay file, whose seed and constants then hold
    // (its constants are put into `constants`). False, with the reason on standard error,
    // when the file is broken.
    bool loadReplay(const AppOptions& options);
    // The seed to build the World with: the replay's, --seed, or the clock's.
    std::uint32_t seed(const AppOptions& options) const;
    // After the World is built: claims the --final-state and --record files and applies the
    // events due before the first tick. False, with the reason on standard error, when a file
    // cannot be written or is one the run reads or writes already.
    bool start(const AppOptions& options, World& world, std::uint32_t seed);

    // True while a replay runs: the mouse is not the World's until its end tick.
    bool ignoresMouse() const { return replaying && ticks < recording->endTick; }
    // "replay, tick T of END" while a replay runs, T the tick `shown` (one of the history's
    // while the window goes back in it); empty once the run is live.
    std::string replayProgress(std::uint64_t shown) const;
    // Applies an event of the live mouse to the World and records what it changed: a press
    // on no body only as the release it is when a body was held; moves wait for the tick.
    // While a tick's step is under way, what the event changed reaches the step after it, so
    // it is written with that tick's number once the tick has ended (or been dropped).
    void apply(World& world, ReplayEvent event);
    // Before the tick's step: the held body's target, if it moved since last written.
    void beforeStep(const World& world);
    // After the step: the events of the recording due now.
    void afterStep(World& world);
    // The step begun after beforeStep will not end: the World stays at the ticks done.
    void dropStep();
    // The World stops following the run (a restart, or a constant changed while recording):
    // the recording ends at the ticks done, saying `why`, and a replay goes on live.
    void detach(const char* why);
    // The run goes on anew from `tick` of the ticks done, with `world` as it was then (the
    // window went back in its history): the events after it are cut off the recording, and
    // a replay takes its events up again from there.
    void rewind(std::uint64_t tick, const World& world);
    // The program ends in the middle of a tick stepped on the window's World (slow motion, a
    // quit signal): the World holds no whole tick, so the final state is the one before that
    // step; the recording ends at the ticks that were whole.
    void cutShort() { stepCutShort = true; }
    // The World holds a whole tick that cutShort, if it comes, leaves as the final state.
    void keepWholeTick(const World& world);
    // When the program ends: the end line and the final state. False when writing failed,
    // also earlier in the run.
    bool end(const World& world);

    std::uint64_t ticksDone() const { return ticks; }

private:
    void record(const ReplayEvent& event);

    std::optional<Recording> recording;
    bool replaying = false;
    bool followsReplay = false;  // the World is the replay's run, as far as it has got
    bool stepCutShort = false;
    // With --final-state, the bodies before each step: the last whole tick's, if a step is cut.
    bool keepsWholeTick = false;
    WorldState lastWholeTick;
    // Between beforeStep and the tick's end: the live events applied meanwhile, to be written.
    bool stepping = false;
    std::vector<ReplayEvent> heldEvents;
    bool writeFailed = false;  // the recording stopped on a failed write
    std::size_t nextEvent = 0;
    std::uint64_t ticks = 0;
    // The files of the run, claimed at its start: a file written is neither read nor written twice.
    RunFiles files;
    ReplayWriter writer;
    OutputFile finalState;
    std::string recordPath;
    std::string replayPath;
    // The constants of the record file's header; a change to them ends the recording.
    Constants recordedConstants;
    // The held body's target as the file last set it, to write a move only when it changed.
    Vector3 writtenTarget;
};

}  // namespace pelvanto
