// The window's tick: its step on the step thread, its frame on the window's. A slow world's
// step is started as soon as the one before has been taken, so that it runs while that one's
// frame draws; the window's World is the last whole tick throughout, and every change the window
// makes to it (the mouse, a replay's events) reaches the step that starts after the change.

#include <cmath>
#include <cstdio>

#include "app/main_dlg.h"
#include "app/quit_signals.h"
#include "app/sandbox.h"
#include "config/constants.h"

namespace pelvanto {

namespace {

// The longest the window waits for a step before it answers its messages again.
constexpr double answerSeconds = 0.05;
// A tick that has run this long shows its progress in the caption.
constexpr double progressAfterSeconds = 1;
// A step shorter than this starts at the next tick, after the mouse events in between, as in a
// plain loop of step and frame; only a longer one is worth running ahead beside the frame, where
// the mouse reaches the step after it.
constexpr double aheadAfterSeconds = 0.004;

}  // namespace

void CMainDlg::runTick() {
    // The program is ending on a quit signal: no tick starts or ends.
    if (stepsInterrupted.load()) return;
    // A tick that slow motion began on this thread ends here.
    if (substepsDone > 0) {
        completeTick();
        OnPaint();
        return;
    }
    if (!steps.holdsTick() && !startTick()) return;
    if (!steps.waitFree(answerSeconds)) {
        showTickProgress(true);
        return;
    }
    // The constants changed after the step started (in the panel, say): the tick is stepped
    // again with them, as it would have been had it started after the change.
    if (!sameConstants(constants, stepConstants)) {
        dropTick();
        if (!startTick() || !steps.waitFree(answerSeconds)) return;
    }
    if (!takeTick()) return;
    // The next tick's step of a slow world runs while this one's frame draws.
    if (!paused && paceLog2 == 0 && steps.stepSeconds() >= aheadAfterSeconds) startTick();
    // A plain call, not an invalidation: exactly one frame per tick.
    OnPaint();
}

bool CMainDlg::startTick() {
    // A dropped tick may still be on its last substep.
    if (!steps.waitFree(answerSeconds)) return false;
    historyHolds();
    tape.beforeStep(world);
    history.beforeStep(world, tick);
    stepConstants = constants;
    // The work is counted while the panel's physics section shows it.
    steps.start(world, physics.shown ? &physics.work : nullptr);
    return true;
}

bool CMainDlg::takeTick() {
    showTickProgress(false);
    if (!steps.take(world, physics.work)) {
        tape.dropStep();
        return false;
    }
    countTick();
    const double start = steps.startedAt();
    const double spent = steps.stepSeconds();
    if (panelShown) panel.times.addTick(start, spent);
    stats.addTick(tick, start, spent);
    physics.afterTick(world, start + spent, spent);
    return true;
}

void CMainDlg::countTick() {
    ++tick;
    tape.afterStep(world);
    history.afterStep(world, tick);
    showReplayProgress();
    const std::string blowUp = checkBlowUp(blowUpWatch, world);
    if (!blowUp.empty()) {
        std::fprintf(stderr, "pelvanto: %s\n", blowUp.c_str());
        // Said where a user who started from the menu looks, the panel opening itself.
        panel.message = blowUp;
        if (!panelShown) showPanel(true);
    }
}

void CMainDlg::dropTick() {
    if (!steps.holdsTick()) return;
    showTickProgress(false);
    steps.drop();
    tape.dropStep();
}

void CMainDlg::settleSteps() { steps.waitFree(1e9); }

void CMainDlg::showTickProgress(bool running) {
    std::string text;
    const double seconds = nowSeconds() - steps.startedAt();
    if (running && seconds >= progressAfterSeconds) {
        char progress[80];
        std::snprintf(progress, sizeof progress, "tick %llu: %d of %d substeps, %.0f s",
                      static_cast<unsigned long long>(tick + 1), steps.substepsDone(), substepsPerTick,
                      std::floor(seconds));
        text = progress;
    }
    if (text == tickProgress) return;
    tickProgress = text;
    showReplayProgress();
}

}  // namespace pelvanto
