// The window's control over time: opening on a saved moment (--state), saving the moment
// shown (F6), and going back and forward through the run's history while paused. A tick
// reached in the history is the very tick the run had; the run goes on live from the tick
// shown only when the user resumes it or acts on it with the mouse, and then its old future
// is forgotten, in the history and in a --record file alike.

#include <cstdio>

#include "app/main_dlg.h"
#include "app/options.h"
#include "app/sandbox.h"
#include "config/constants.h"
#include "replay/state_file.h"

namespace pelvanto {

bool CMainDlg::startFromState() {
    std::string error;
    const auto state = readStateFile(*appOptions.statePath, error);
    if (!state) {
        std::fprintf(stderr, "pelvanto: %s; exiting\n", error.c_str());
        return false;
    }
    constants = state->constants;
    panel.pending = constants;
    buildWorld(state->seed);
    restoreState(world, *state);
    heldByRun = world.dragged != nullptr;
    tick = state->tick;
    beginHistory();
    return true;
}

void CMainDlg::beginHistory() {
    history.begin(world, tick);
    historyConstants = constants;
}

bool CMainDlg::historyHolds() {
    // The history was run with the constants it began with; a change in the panel ends it.
    if (sameConstants(constants, historyConstants)) return true;
    goOnFromShownTick();
    beginHistory();
    return false;
}

void CMainDlg::seekTick(std::uint64_t to) {
    if (!historyHolds() || to == tick) return;
    dropTick();
    // A quit signal among the steps of a jump leaves the World between ticks: the final state
    // is then the tick shown before the jump, where the recording ends too.
    tape.keepWholeTick(world);
    const bool reached = history.seek(world, tick, to);
    if (stepsInterrupted.load()) {
        tape.cutShort();
        return;
    }
    if (reached) {
        tick = to;
        heldByRun = world.dragged != nullptr;
        // Trails and counted work follow the run's own motion, from the tick reached on.
        physics.restart();
    }
    showReplayProgress();
    OnPaint();
}

void CMainDlg::showTimelineTick(std::uint64_t to) {
    completeTick();
    paused = true;
    seekTick(to);
}

void CMainDlg::goBack(std::uint64_t ticks) {
    if (!historyHolds()) return;
    const std::uint64_t reach = tick - history.first();
    if (reach == 0) {
        report(*this, "the history begins at tick " + std::to_string(history.first()) + "; there is no tick before it");
        return;
    }
    seekTick(tick - std::min(ticks, reach));
}

void CMainDlg::goForward(std::uint64_t ticks) {
    if (!historyHolds()) return;
    const std::uint64_t along = std::min(ticks, history.last() - tick);
    if (along > 0) seekTick(tick + along);
    // Past the end of the history, new ticks as N makes them.
    for (std::uint64_t i = along; i < ticks && !stepsInterrupted.load(); ++i) {
        // Each one whole before the next: the step thread may take longer than a call waits.
        const std::uint64_t before = tick;
        while (tick == before && !stepsInterrupted.load()) runTick();
    }
}

void CMainDlg::goOnFromShownTick() {
    if (tick >= history.last()) return;
    // The tape counts the ticks of the World it follows from its own start.
    tape.rewind(tape.ticksDone() - (history.last() - tick), world);
    history.truncate(tick);
    showReplayProgress();
}

void CMainDlg::togglePause() {
    if (paused) goOnFromShownTick();
    else completeTick();
    paused = !paused;
    // The next tick's step, already under way, never happens.
    if (paused) dropTick();
}

void CMainDlg::stepOrFollow() {
    // In the history, the next tick is the one the run had.
    if (tick < history.last()) goForward(1);
    else runTick();
}

void CMainDlg::saveShownState() {
    completeTick();
    const std::string base = "pelvanto-" + std::to_string(seed) + "-" + std::to_string(tick);
    std::string name;
    std::string line;
    std::FILE* out = claimNewFile(base, ".state", "state", name, line);
    if (!out) {
        report(*this, line);
        return;
    }
    const std::string text = stateFileText(captureState(world, seed, constants, tick));
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::remove(name.c_str());
        report(*this, "cannot write " + name + " in the working directory; no state saved");
        return;
    }
    panel.message = "saved " + name;
}

}  // namespace pelvanto
