// What the sandbox's keys set off: restarts, reading the constants again, the frame as PNG,
// and the panel.

#include "app/sandbox.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "app/keys.h"
#include "app/main_dlg.h"
#include "config/constants.h"
#include "platform/ui_input.h"
#include "render/frame_read.h"
#include "render/overlays.h"
#include "render/scene.h"
#include "render/ui_draw.h"
#include "ui/panel.h"

namespace pelvanto {

// Stores and prints the text without painting, so the panel shows it with the next frame drawn.
void report(CMainDlg& dlg, const std::string& line) {
    dlg.panel.message = line;
    std::fprintf(stderr, "pelvanto: %s\n", line.c_str());
}

// Starts the run over from tick 0. beginHistory copies `constants` as the ones the new history
// runs with, so a caller that wants other values assigns them first, as restart and startFromState
// do.
void CMainDlg::buildWorld(std::uint32_t newSeed) {
    dropTick();
    // The step thread's copy still has the old world's make; forgetting it forces a full clone at
    // the next start instead of a copy of the state alone.
    steps.forget();
    // Carried over by hand, since the count would be lost with the destroyed World.
    const int threads = world.stepThreads;
    // A fresh World in place: bodies, drag, step buffers and all start anew.
    world.~World();
    new (&world) World();
    world.stepThreads = threads;
    world.build(newSeed);
    seed = newSeed;
    tick = 0;
    // Left above zero, this would make runTick take the new world for one in the middle of a
    // slow-motion tick and try to complete it.
    substepsDone = 0;
    heldPointer.clear();
    heldByRun = false;
    blowUpWatch = BlowUpWatch{};
    // Has to follow build and the reset of `tick`, as the history takes both as its starting
    // point.
    beginHistory();
    physics.restart();
}

// Brings the panel's pending values into force, then builds the world from them. The same seed may
// be passed to run it again.
void CMainDlg::restart(std::uint32_t newSeed) {
    // Its events are recorded before the recording ends; the step thread reads the constants.
    dropTick();
    // dropTick only asks the step to stop at its next substep. This waits until it has, so that
    // the assignment to `constants` below cannot overlap the thread's reads.
    settleSteps();
    tape.detach("the world was restarted");
    constants = panel.pending;
    buildWorld(newSeed);
    showReplayProgress();
    const platform::Rect client = platform::clientRect(window());
    // The box may have changed size; a fitted view follows it.
    if (glContext) applyProjection(client.width(), client.height());
    OnPaint();
}

// Works on a local set of constants until every check has passed, so a false return means that
// neither the world nor the pending values were touched.
bool CMainDlg::reloadConstants() {
    // As at start: the defaults, then what the file sets.
    Constants fresh;
    const ConstantsLoad load = readConstantsFile(constantsPath, fresh);
    if (load.outcome != ConstantsLoad::Read) {
        report(*this, "cannot read " + constantsPath + ": " + load.reason + "; the constants and the world are unchanged");
        return false;
    }
    const std::string sizeError = worldSizeError(fresh, constantsPath);
    if (!sizeError.empty()) {
        report(*this, sizeError + "; the constants and the world are unchanged");
        return false;
    }
    for (const std::string& line : constantsNotes(constantsPath, load, fresh)) std::fprintf(stderr, "%s\n", line.c_str());
    // restart copies the pending values into `constants`, so this is how the file takes effect.
    // Panel edits still waiting for a restart are replaced.
    panel.pending = fresh;
    restart(seed);
    panel.message = "read " + constantsPath + " again";
    return true;
}

void CMainDlg::openExampleWorld(const std::string& path) {
    const std::string before = constantsPath;
    const bool wasExample = constantsFromExample;
    // reloadConstants reads the path from this member, so it is set before the call and put back
    // on failure.
    constantsPath = path;
    constantsFromExample = true;
    // A world that cannot be read leaves the one running, and the file it came from.
    if (!reloadConstants()) {
        constantsPath = before;
        constantsFromExample = wasExample;
        return;
    }
    panel.message = "opened " + path + "; Save writes consts.ini";
}

void CMainDlg::saveConstants() {
    std::string error;
    // An example's file is not written over: while its world is the one loaded, saving goes to
    // consts.ini instead.
    const std::string savePath = constantsFromExample ? "consts.ini" : constantsPath;
    if (!writeConstantsFile(savePath, constants, error)) {
        report(*this, error);
        return;
    }
    // What waits for a restart is not in force, so not in the file; the user is told what.
    std::string leftOut;
    // Lists each waiting key with its pending value, separated by commas: keys a and b waiting at
    // 3 and 5 read "a 3, b 5".
    for (const ConstantKey& key : panelConstants())
        if (isPending(panel, constants, key))
            leftOut += std::string(leftOut.empty() ? "" : ", ") + key.name + " " + formatConstant(panel.pending, key);
    report(*this, "saved to " + savePath +
                      (leftOut.empty() ? "" : "; left out, as they wait for Restart: " + leftOut));
}

// Only asks for the picture; paintSandboxFrame takes it during the frame painted here. A
// half-stepped slow-motion tick is completed first, so the picture shows a whole tick and its name
// carries that tick's number.
void CMainDlg::saveFrame() {
    completeTick();
    const platform::Rect client = platform::clientRect(window());
    if (!glContext || client.width() <= 0 || client.height() <= 0) {
        report(*this, "no picture to save while the window shows none; nothing was written");
        return;
    }
    frameShotDue = true;
    OnPaint();
}

// The UI is started on the first show and then kept, so hiding only changes flags and input.
// Hiding a panel that never started does nothing.
void CMainDlg::showPanel(bool show) {
    if (show && !uiStarted) {
        if (!glContext) {
            std::fprintf(stderr, "pelvanto: the panel needs OpenGL, which this window has not\n");
            return;
        }
        createUiContext();
        // Set before the two starts below, because stopPanel returns at once without it and a
        // failed start would leave the context behind.
        uiStarted = true;
        if (!platform::startUiInput(window()) || !startUiRender()) {
            std::fprintf(stderr, "pelvanto: the panel cannot start: %s\n", platform::lastError().c_str());
            stopPanel(*this);
            return;
        }
    }
    if (!uiStarted) return;
    // The figures of a panel shown again start afresh, not from before it was hidden.
    if (show && !panelShown) panel.times = RecentTimes{};
    panelShown = show;
    // Hidden with the panel, the physics section stops counting.
    if (!show) physics.shown = false;
    platform::feedUiInput(window(), show);
    OnPaint();
}

void CMainDlg::showReplayProgress() {
    std::string progress = tape.replayProgress(tick);
    if (!tickProgress.empty()) progress += (progress.empty() ? "" : ", ") + tickProgress;
    // This runs after every tick, so an unchanged text returns before the window's caption is set
    // again.
    if (progress == captionExtra) return;
    captionExtra = progress;
    platform::setCaption(window(), window().tmpl.caption + (progress.empty() ? "" : " - " + progress));
}


// Order matters: world, overlays, panel, picture, present, and only then the panel's request,
// since restarting or seeking paints a frame of its own and must not do so inside this one.
void paintSandboxFrame(CMainDlg& dlg) {
    const VisibleArea area = viewportArea();
    drawWorld(dlg.world, area);
    drawOverlays(dlg.world, dlg.physics.drawn(), dlg.physics.trails, area);
    PanelAction action = PanelAction::none;
    const bool fitBefore = dlg.panel.fitBox;
    if (dlg.panelShown) {
        // The panel changes the constants in force, which the step thread reads.
        dlg.settleSteps();
        newUiRenderFrame();
        platform::newUiInputFrame();
        PanelFacts facts;
        facts.bodies = dlg.world.bodies.size();
        facts.seed = dlg.seed;
        facts.tick = dlg.tick;
        facts.paused = dlg.paused;
        facts.stepThreads = dlg.world.stepThreads;
        facts.replay = dlg.captionExtra;
        // `facts` keeps only pointers to this view and to the pace text below, so both locals must
        // outlive the buildPanel call.
        const PhysicsView physics = dlg.physics.view(dlg.world);
        if (dlg.physics.shown) facts.physics = &physics;
        const std::string pace = paceText(dlg.paceLog2);
        facts.pace = pace.c_str();
        facts.historyFirst = dlg.history.first();
        facts.historyLast = dlg.history.last();
        // Built once, at the first frame with the panel, and reused by later ones.
        static const std::string keysTitle = "Keys: " + keyNames();
        static const std::string keys = keyHelp();
        facts.keysTitle = keysTitle;
        facts.keys = keys;
        // Same order as dlg.examples, so the index the panel returns in worldChosen picks the
        // matching path below.
        for (const ExampleWorld& w : dlg.examples) facts.worlds.push_back(w.name + ": " + w.about);
        action = buildPanel(dlg.panel, constants, facts);
        drawUi();
    }
    const platform::Rect client = platform::clientRect(dlg.window());
    if (dlg.frameShotDue) {
        // Cleared before the picture is written, so one request gives one attempt even when
        // writing fails.
        dlg.frameShotDue = false;
        std::string line;
        saveFramePicture(readFramePixels(client.width(), client.height()), dlg.seed,
                                            dlg.tick, line);
        report(dlg, line);
    }
    presentFrame(dlg.windowDc);
    // Keys typed faster than frames are drawn reach the panel one frame each.
    if (dlg.panelShown && platform::uiInputWaiting()) platform::invalidate(dlg.window(), false);
    // This frame was already drawn with the old scale; a changed fit setting shows from the next
    // one.
    if (dlg.panel.fitBox != fitBefore) dlg.applyProjection(client.width(), client.height());
    if (action == PanelAction::save) dlg.saveConstants();
    if (action == PanelAction::restart) dlg.restart(dlg.seed);
    if (action == PanelAction::seek) dlg.showTimelineTick(dlg.panel.timelineTick);
    if (action == PanelAction::openWorld && dlg.panel.worldChosen >= 0 &&
        dlg.panel.worldChosen < static_cast<int>(dlg.examples.size()))
        dlg.openExampleWorld(dlg.examples[static_cast<std::size_t>(dlg.panel.worldChosen)].path);
}

// Undoes showPanel's start in reverse: rendering, input, then the context. With uiStarted cleared,
// a later show starts the UI afresh.
void stopPanel(CMainDlg& dlg) {
    if (!dlg.uiStarted) return;
    stopUiRender();
    platform::stopUiInput(dlg.window());
    destroyUiContext();
    dlg.uiStarted = false;
    dlg.panelShown = false;
}

// Tries at most 10,000 names: with pelvanto-7-120.png taken, n = 1 gives pelvanto-7-120-1.png. The
// caller owns the returned file and must close it.
std::FILE* claimNewFile(const std::string& base, const char* ext, const char* what, std::string& name,
                        std::string& report) {
    for (int n = 0; n < 10000; ++n) {
        name = base + (n ? "-" + std::to_string(n) : std::string()) + ext;
        // "x" claims the name: an existing file is never opened for writing.
        std::FILE* claim = std::fopen(name.c_str(), "wx");
        if (claim) return claim;
        // Only a taken name is worth another try; any other error ends the search at once.
        if (errno == EEXIST) continue;
        report = "cannot write " + name + " in the working directory: " + std::strerror(errno) + "; no " + what +
                 " saved";
        return nullptr;
    }
    report = "every name from " + base + ext + " to " + base + "-9999" + ext + " is taken; no " + what + " saved";
    return nullptr;
}

bool saveFramePicture(const RgbaImage& image, std::uint32_t seed, std::uint64_t tick, std::string& report) {
    const std::string base = "pelvanto-" + std::to_string(seed) + "-" + std::to_string(tick);
    std::string name;
    std::FILE* claim = claimNewFile(base, ".png", "picture", name, report);
    if (!claim) return false;
    // The empty file keeps the name reserved while writePng writes to it by name.
    std::fclose(claim);
    std::string error;
    if (!writePng(name, image, error)) {
        // Removes the claimed file, so a failed write leaves no empty or partial picture under
        // that name.
        std::remove(name.c_str());
        report = error + "; no picture saved";
        return false;
    }
    report = "saved " + name;
    return true;
}

}  // namespace pelvanto
