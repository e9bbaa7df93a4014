// pelvanto-sim: builds a World from the constants, runs ticks without a window and prints
// every body's state, for scripting, regression checks and benchmarks. It also runs recorded
// runs and draws pictures of them with the window's own drawing code, offscreen.

#include <cstdio>
#include <string>
#include <vector>

#include "config/constants.h"
#include "config/example_worlds.h"
#include "config/standard_streams.h"
#include "replay/replay_file.h"
#include "replay/state_file.h"
#include "replay/world_state.h"
#include "sim/blow_up.h"
#include "sim/world.h"
#include "tools/sim_options.h"
#include "tools/sim_pictures.h"
#include "tools/sim_series.h"

using namespace pelvanto;

namespace {

int usageError(const std::string& message) {
    std::fprintf(stderr, "pelvanto-sim: %s\n%s", message.c_str(), simUsage());
    return 2;
}

// Reads the constants as the options say; false when --config names a file that cannot be
// read, which stops the run.
bool loadTheConstants(const SimOptions& options) {
    const std::string name = options.configPath ? *options.configPath : "consts.ini";
    const ConstantsLoad load = options.configPath ? loadConstants(name) : loadConstants();
    if (load.outcome != ConstantsLoad::Read) {
        if (options.configPath) {
            std::fprintf(stderr, "pelvanto-sim: cannot read --config %s: %s; stopping\n", name.c_str(),
                         load.reason.c_str());
            return false;
        }
        // Without consts.ini the defaults are meant; anything else in its place is worth a word.
        if (load.outcome == ConstantsLoad::Refused)
            std::fprintf(stderr, "pelvanto-sim: cannot read consts.ini: %s; using the defaults\n",
                         load.reason.c_str());
    }
    for (const std::string& note : constantsNotes(name, load, constants)) std::fprintf(stderr, "%s\n", note.c_str());
    return true;
}

void printConstants() {
    for (const ConstantKey& key : constantKeys())
        std::printf("%s %s\n", key.name, formatConstant(constants, key).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // A filter's end: `pelvanto-sim | head` ends it quietly.
    prepareStandardStreams(ClosedPipe::AsInherited);
    std::string error;
    auto options = parseSimOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) return usageError(error);
    if (options->help) {
        std::fputs(simUsage(), stdout);
        return finishOutput("pelvanto-sim", 0);
    }
    if (options->version) {
        std::puts("pelvanto-sim " PELVANTO_VERSION);
        return finishOutput("pelvanto-sim", 0);
    }

    if (options->worldName) {
        if (*options->worldName == "list") {
            std::fputs(exampleWorldList().c_str(), stdout);
            return finishOutput("pelvanto-sim", 0);
        }
        const auto example = findExampleWorld(*options->worldName, error);
        if (!example) return usageError(error);
        options->configPath = example->path;
    }

    // The run: a recording's, one from a saved state, or the one the options describe.
    Recording run;
    std::optional<SavedState> start;
    if (options->statePath) {
        start = readStateFile(*options->statePath, error);
        if (!start) {
            std::fprintf(stderr, "pelvanto-sim: %s; stopping\n", error.c_str());
            return 2;
        }
        constants = start->constants;
    } else if (options->replayPath) {
        auto recording = readReplayFile(*options->replayPath, error);
        if (!recording) {
            std::fprintf(stderr, "pelvanto-sim: %s; stopping\n", error.c_str());
            return 2;
        }
        run = std::move(*recording);
        constants = run.constants;
    } else if (!loadTheConstants(*options)) {
        return 2;
    }
    const std::string source = options->statePath    ? *options->statePath
                               : options->replayPath ? *options->replayPath
                               : options->configPath ? *options->configPath
                                                     : "consts.ini";
    if (options->printConstants) {
        printConstants();
        return finishOutput("pelvanto-sim", 0);
    }
    const std::string sizeError = worldSizeError(constants, source);
    if (!sizeError.empty()) {
        std::fprintf(stderr, "%s\n", sizeError.c_str());
        return 1;
    }
    if (!options->replayPath) {
        run.seed = start ? start->seed : options->seed;
        run.endTick = options->ticks;
        // Exactly what a mouse press on that body sets, before the first tick.
        if (options->drag)
            run.events.push_back(ReplayEvent{0, ReplayEventKind::Press, options->drag->index, options->drag->x,
                                             options->drag->y});
    }

    World world;
    world.build(run.seed);
    world.setStepThreads(options->threads);
    // Ticks are counted on from the saved state's, in frame names, notices and a saved state.
    const std::uint64_t firstTick = start ? start->tick : 0;
    if (start) restoreState(world, *start);
    if (options->drag && options->drag->index >= world.bodies.size())
        return usageError("--drag index " + std::to_string(options->drag->index) + " is out of range; the world has " +
                          std::to_string(world.bodies.size()) + " bodies");

    // Every file to write is claimed before the first tick; none may be one the run reads or
    // writes already, under whatever name.
    RunFiles files;
    files.reads(options->statePath    ? "the --state file"
                : options->replayPath ? "the --replay file"
                                      : "the constants file",
                source);
    SimPictures pictures;
    SimSeries series;
    OutputFile savedState;
    if (!pictures.open(*options, files, error) ||
        (options->seriesPath && !series.open(*options->seriesPath, options->every, files, error)) ||
        (options->saveStatePath &&
         !files.writes("--save-state", *options->saveStatePath, WriteMode::Replace, savedState, error))) {
        std::fprintf(stderr, "pelvanto-sim: %s; stopping\n", error.c_str());
        return 2;
    }
    series.write(world, firstTick, true);
    std::size_t next = applyEventsAt(world, run.events, 0, 0);
    BlowUpWatch watch;
    watch.ticks = firstTick;
    for (std::uint64_t t = 1; t <= run.endTick; ++t) {
        series.step(world);
        series.write(world, firstTick + t);
        const std::string notice = checkBlowUp(watch, world);
        if (!notice.empty()) std::fprintf(stderr, "pelvanto-sim: %s\n", notice.c_str());
        next = applyEventsAt(world, run.events, next, t);
        if (!pictures.afterTick(world, firstTick + t, error)) {
            std::fprintf(stderr, "pelvanto-sim: %s; stopping\n", error.c_str());
            return 2;
        }
    }
    if (!pictures.atEnd(world, error)) {
        std::fprintf(stderr, "pelvanto-sim: %s; stopping\n", error.c_str());
        return 2;
    }
    if (savedState.claimed() &&
        !writeStateFile(savedState, captureState(world, run.seed, constants, firstTick + run.endTick), error)) {
        std::fprintf(stderr, "pelvanto-sim: --save-state: %s\n", error.c_str());
        return 1;
    }
    if (!series.close(error)) {
        std::fprintf(stderr, "pelvanto-sim: %s\n", error.c_str());
        return 1;
    }
    if (!series.toStandardOutput() && !options->quiet) writeWorldState(stdout, world);
    return finishOutput("pelvanto-sim", 0);
}
