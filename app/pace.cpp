// The pace of the run: `]` doubles it up to 8 ticks a frame, `[` halves it down to a tick
// drawn over 8 frames. Fast forward steps several whole ticks before a frame; slow motion
// runs a share of a tick's substeps before each frame, the same substeps in the same order,
// so that only the number of frames drawn changes, never the physics. The mouse acts between
// ticks at any pace (app/mouse.cpp), so a recording made at any pace replays to the same bits.

#include <algorithm>

#include "app/main_dlg.h"
#include "app/sandbox.h"

namespace pelvanto {

namespace {

constexpr int slowest = -3;
constexpr int fastest = 3;
// Fast forward stops a frame's ticks after this long, so that the window still answers.
constexpr double longestFrameSeconds = 0.1;

}  // namespace

std::string paceText(int log2) {
    if (log2 >= 0) return std::to_string(1 << log2) + "x";
    return "1/" + std::to_string(1 << -log2) + "x";
}

void CMainDlg::runAtPace() {
    if (paceLog2 < 0) {
        if (stepsInterrupted.load()) return;
        const int frames = 1 << -paceLog2;
        if (substepsDone == 0) beginTick();
        runSubsteps(std::min(substepsPerTick, substepsDone + (substepsPerTick + frames - 1) / frames));
        if (substepsDone == substepsPerTick && !endTick()) return;
        OnPaint();
        return;
    }
    const double start = nowSeconds();
    bool stepped = false;
    for (int i = 0; i < (1 << paceLog2) && nowSeconds() - start < longestFrameSeconds; ++i) {
        if (!stepTick()) break;
        stepped = true;
    }
    if (stepped) OnPaint();
}

void CMainDlg::completeTick() {
    // What follows acts on the World as shown: the step thread's tick under way never happens.
    dropTick();
    if (substepsDone == 0) return;
    runSubsteps(substepsPerTick);
    endTick();
}

void CMainDlg::changePace(int by) {
    paceLog2 = std::clamp(paceLog2 + by, slowest, fastest);
    panel.message = "speed " + paceText(paceLog2);
}

}  // namespace pelvanto
