// The main window's initialisation, timer, paint, size and system-command handling.

#include "app/main_dlg.h"

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>

#include "app/options.h"
#include "app/sandbox.h"
#include "app/quit_signals.h"
#include "config/arguments.h"
#include "config/constants.h"
#include "platform/ui_input.h"
#include "render/icon.h"
#include "render/scene.h"
#include "res/resource.h"

namespace pelvanto {

namespace {

// How long the end waits for the step thread's dropped tick.
constexpr double stepEndGraceSeconds = 0.1;

// The largest window side: what the GL can draw (0 when it cannot say), and no more than an
// 8K screen, so that a window made huge by a script stays one that can be drawn.
int cappedWindowSide(int drawable) {
    constexpr int screenSide = 8192;
    return drawable > 0 && drawable < screenSide ? drawable : screenSide;
}

}  // namespace

double nowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

std::uint32_t clockSeed() { return static_cast<std::uint32_t>(std::time(nullptr)); }

void TickStats::print(std::FILE* out) const {
    // From the start of the first tick counted to the end of the last: true for one long tick too.
    const double span = ticks ? lastTickEnd - firstTick : 0.0;
    const double rate = span > 0 ? static_cast<double>(ticks) / span : 0.0;
    std::fprintf(out,
                 "pelvanto: stats: %llu ticks in %.2f s, %.*f ticks/s; step %.3f ms mean, %.3f ms max; "
                 "frame %.3f ms mean, %.3f ms max over %llu frames",
                 static_cast<unsigned long long>(ticks), span, rate > 0 && rate < 1 ? 3 : 1, rate,
                 ticks ? 1000.0 * stepSeconds / static_cast<double>(ticks) : 0.0, 1000.0 * maxStepSeconds,
                 frames ? 1000.0 * frameSeconds / static_cast<double>(frames) : 0.0, 1000.0 * maxFrameSeconds,
                 static_cast<unsigned long long>(frames));
    if (cutShortSeconds > 0) std::fprintf(out, "; a tick cut short after %.2f s", cutShortSeconds);
    std::fputc('\n', out);
}

TickStats TickStats::fromEnvironment(const char* statsVar, const char* fromVar, std::string& warning) {
    TickStats s;
    s.enabled = statsVar && std::strcmp(statsVar, "1") == 0;
    std::uint64_t from = 0;
    if (s.enabled && fromVar) {
        if (parseUnsignedArgument(fromVar, std::numeric_limits<std::uint64_t>::max(), from))
            s.fromTick = from;
        else
            warning = std::string("PELVANTO_STATS_FROM: '") + fromVar +
                      "' is not a tick number (digits only); the stats count from the first tick";
    }
    return s;
}

void TickStats::addTick(std::uint64_t tick, double start, double seconds) {
    if (!enabled || tick < fromTick) return;
    if (ticks == 0) firstTick = start;
    lastTick = start;
    lastTickEnd = start + seconds;
    ++ticks;
    stepSeconds += seconds;
    if (seconds > maxStepSeconds) maxStepSeconds = seconds;
}

void TickStats::addFrame(std::uint64_t tick, double seconds) {
    if (!enabled || tick < fromTick) return;
    ++frames;
    frameSeconds += seconds;
    if (seconds > maxFrameSeconds) maxFrameSeconds = seconds;
}

CMainDlg::CMainDlg() : platform::Dialog(loadDialogTemplate(IDD_PELVANTO_DIALOG)) {
    appIcon = loadIcon(IDR_MAINFRAME);
    std::string warning;
    stats = TickStats::fromEnvironment(std::getenv("PELVANTO_STATS"), std::getenv("PELVANTO_STATS_FROM"), warning);
    if (!warning.empty()) std::fprintf(stderr, "pelvanto: %s\n", warning.c_str());
}

// The World goes with the members, after DestroyWindow has released the rendering state.
CMainDlg::~CMainDlg() = default;

bool CMainDlg::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    // The window system has its signal handlers by now. Ours go in before any file is read, so
    // that a quit signal ends the program at any time, also while a long replay is read.
    interruptStepsOnQuitSignals();
    // SDL windows have no system menu, so the About entry (string 101) has nowhere to go.
    platform::setIcon(window(), platform::IconKind::Big, appIcon);
    platform::setIcon(window(), platform::IconKind::Small, appIcon);

    constantsPath = appOptions.configPath ? *appOptions.configPath : "consts.ini";
    constantsFromExample = appOptions.worldName.has_value();
    examples = exampleWorlds();
    // A recording brings its own constants; --config cannot go with it.
    if (!tape.loadReplay(appOptions)) return endAtStart(2);
    // A saved state brings its own too.
    if (!appOptions.replayPath && !appOptions.statePath) {
        const ConstantsLoad load = loadConstants(constantsPath);
        // Without consts.ini the defaults are meant; anything else that was not read is said.
        if (load.outcome == ConstantsLoad::Refused || (appOptions.configPath && load.outcome == ConstantsLoad::Missing))
            std::fprintf(stderr, "pelvanto: cannot read %s%s: %s; using the defaults\n",
                         appOptions.configPath ? "--config " : "", constantsPath.c_str(), load.reason.c_str());
        for (const std::string& line : constantsNotes(constantsPath, load, constants))
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    const std::string sizeError = worldSizeError(constants, constantsPath);
    if (!sizeError.empty()) {
        std::fprintf(stderr, "%s\n", sizeError.c_str());
        return endAtStart(1);
    }
    if (appOptions.statePath) {
        if (!startFromState()) return endAtStart(2);
    } else {
        panel.pending = constants;
        buildWorld(tape.seed(appOptions));
    }
    if (!tape.start(appOptions, world, seed)) return endAtStart(2);
    showReplayProgress();

    // Without a context the calls below do nothing and the window stays without a picture.
    initGl(window(), *this);
    prepareSceneState();
    // Never larger than the GL can draw, nor than any screen is.
    const std::array<int, 2> drawable = maxViewportSize();
    platform::setMaxClientSize(window(), cappedWindowSide(drawable[0]), cappedWindowSide(drawable[1]));
    // The outer size until the first size change brings the client size.
    const platform::Rect outer = platform::windowRect(window());
    setProjection(outer.width(), outer.height());

    platform::setTimer(window(), 0, 0);
    return true;
}

bool CMainDlg::endAtStart(int status) {
    exitStatus = status;
    EndDialog(static_cast<int>(platform::commandCancel));
    return true;
}

bool CMainDlg::DestroyWindow() {
    // A tick under way at the end never happened: the World holds the last whole one.
    if (steps.holdsTick()) {
        const double running = nowSeconds() - steps.startedAt();
        if (running >= 1) stats.cutShortSeconds = running;
        dropTick();
    }
    stopPanel(*this);
    // Ended on a tick of the history, the run is the one that led to the tick shown; ended
    // in the middle of a slow-motion tick, it is the one before that tick.
    goOnFromShownTick();
    if (substepsDone > 0) tape.cutShort();
    // The end line of --record and the state of --final-state, when the run got under way.
    if (exitStatus == 0 && !tape.end(world)) exitStatus = 1;
    releaseGl(window(), *this);
    // The dropped tick stops at its next substep; a single substep of a crowded world may
    // run on for minutes, and the application then ends without it (app/main_app.cpp).
    steps.waitFree(stepEndGraceSeconds);
    return platform::Dialog::DestroyWindow();
}

void CMainDlg::windowProc(platform::Message& m) {
    using platform::MessageType;
    switch (m.type) {
        case MessageType::SysCommand:
            OnSysCommand(m.a, 0);
            return;
        case MessageType::Paint:
            OnPaint();
            return;
        case MessageType::QueryDragIcon:
            m.result = reinterpret_cast<std::intptr_t>(OnQueryDragIcon());
            return;
        case MessageType::Timer:
            OnTimer(m.a);
            return;
        case MessageType::LButtonDown:
            OnLButtonDown(m.a, Point{m.x, m.y});
            return;
        case MessageType::LButtonUp:
            OnLButtonUp(m.a, Point{m.x, m.y});
            return;
        case MessageType::MouseMove:
            OnMouseMove(m.a, Point{m.x, m.y});
            return;
        case MessageType::RButtonDown:
            OnRButtonDown(m.a, Point{m.x, m.y});
            return;
        case MessageType::RButtonUp:
            OnRButtonUp(m.a, Point{m.x, m.y});
            return;
        case MessageType::MouseWheel:
            OnMouseWheel(m.a, Point{m.x, m.y}, m.wheel);
            return;
        case MessageType::EraseBkgnd:
            m.result = OnEraseBkgnd(m.paint) ? 1 : 0;
            return;
        case MessageType::Size:
            OnSize(m.a, m.x, m.y);
            return;
        case MessageType::KeyDown:
            OnKeyDown(m.key);
            return;
        default:
            Default();
            return;
    }
}

void CMainDlg::OnSysCommand(unsigned id, std::intptr_t) {
    // The About entry: there is no About box, so choosing it does nothing.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) return;
    Default();
}

void CMainDlg::OnPaint() {
    if (platform::isIconic(window())) {
        platform::PaintCycle dc = platform::beginPaint(window());
        platform::Message erase;
        erase.type = platform::MessageType::IconEraseBkgnd;
        erase.paint = &dc;
        platform::sendMessage(window(), erase);
        const int cxIcon = platform::systemMetric(platform::Metric::IconWidth);
        const int cyIcon = platform::systemMetric(platform::Metric::IconHeight);
        const platform::Rect rect = platform::clientRect(window());
        // Signed division, rounding towards zero.
        const int x = (rect.width() - cxIcon + 1) / 2;
        const int y = (rect.height() - cyIcon + 1) / 2;
        if (appIcon) drawIcon(dc, x, y, *appIcon);
        platform::endPaint(dc);
        return;
    }
    platform::Dialog::OnPaint();
    const bool timed = stats.enabled || panelShown;
    const double start = timed ? nowSeconds() : 0.0;
    if (panelShown || frameShotDue || physics.overlays.any()) paintSandboxFrame(*this);
    else drawScene(world, windowDc);
    if (!timed) return;
    const double spent = nowSeconds() - start;
    if (panelShown) panel.times.addFrame(start, spent);
    if (physics.shown) physics.history.frameMs.add(start, 1000 * spent);
    stats.addFrame(tick, spent);
}

const platform::Icon* CMainDlg::OnQueryDragIcon() { return appIcon; }

void CMainDlg::OnTimer(unsigned) {
    if (!paused || steps.holdsTick()) {
        // Paused, a tick that N began still ends; at 1x the step runs on the step thread, at
        // other paces here, whole ticks or shares of one.
        if (paceLog2 == 0 || steps.holdsTick()) runTick();
        else runAtPace();
    } else if (panelShown && (platform::uiInputWaiting() || settleFrames > 0)) {
        // Paused, nothing moves: only the panel's input needs a frame, and one more after it
        // for what the input changed (a field let go, a button raised).
        settleFrames = platform::uiInputWaiting() ? 1 : settleFrames - 1;
        OnPaint();
    }
    Default();
}

bool CMainDlg::stepTick() {
    // The program is ending on a quit signal: no tick starts, and one it cut short does not
    // count, so that a recording and the final state never hold a tick that did not happen.
    if (stepsInterrupted.load()) return false;
    if (substepsDone == 0) beginTick();
    runSubsteps(substepsPerTick);
    return endTick();
}

void CMainDlg::beginTick() {
    historyHolds();
    tape.beforeStep(world);
    history.beforeStep(world, tick);
    tickSeconds = 0;
    tickStart = stats.enabled || panelShown ? nowSeconds() : 0.0;
}

void CMainDlg::runSubsteps(int upTo) {
    const bool timed = stats.enabled || panelShown;
    const double start = timed ? nowSeconds() : 0.0;
    // A whole tick is the World's step; slow motion runs the same substeps a share at a time.
    if (substepsDone == 0 && upTo == substepsPerTick) {
        physics.step(world);
        substepsDone = substepsPerTick;
    }
    // The work is counted substep by substep while the panel's physics section shows it.
    for (; substepsDone < upTo && !stepsInterrupted.load(); ++substepsDone) {
        if (physics.shown) runSubstepCountingWork(world, physics.work, physics.scratch);
        else runSubstep(world);
    }
    if (timed) tickSeconds += nowSeconds() - start;
}

bool CMainDlg::endTick() {
    if (stepsInterrupted.load()) {
        tape.cutShort();
        return false;
    }
    substepsDone = 0;
    countTick();
    if (stats.enabled || panelShown) {
        if (panelShown) panel.times.addTick(tickStart, tickSeconds);
        stats.addTick(tick, tickStart, tickSeconds);
        physics.afterTick(world, nowSeconds(), tickSeconds);
    } else {
        physics.afterTick(world, 0, 0);
    }
    // The mouse that moved during a slow-motion tick acts now, between ticks.
    std::vector<PointerEvent> waiting;
    waiting.swap(heldPointer);
    for (const PointerEvent& e : waiting) actOnPointer(e);
    return true;
}

bool CMainDlg::OnEraseBkgnd(platform::PaintCycle*) { return false; }

void CMainDlg::OnSize(unsigned, int cx, int cy) {
    Default();
    // A size reported while the window is being made comes before any context exists.
    if (glContext) applyProjection(cx, cy);
}

}  // namespace pelvanto
