// The main window's initialisation, timer, paint, size and system-command handling.

#include "app/main_dlg.h"

#include <GL/gl.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/options.h"
#include "app/quit_signals.h"
#include "config/constants.h"
#include "render/scene.h"
#include "res/resource.h"

namespace pelvanto {

namespace {

// The largest window side: what the GL can draw (0 when it cannot say), and no more than an
// 8K screen, so that a window made huge by a script stays one that can be drawn.
int cappedWindowSide(int drawable) {
    constexpr int screenSide = 8192;
    return drawable > 0 && drawable < screenSide ? drawable : screenSide;
}

double nowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

}  // namespace

void TickStats::print(std::FILE* out) const {
    const double span = lastTick - firstTick;
    const double rate = ticks > 1 && span > 0 ? static_cast<double>(ticks - 1) / span : 0.0;
    std::fprintf(out,
                 "pelvanto: stats: %llu ticks in %.2f s, %.1f ticks/s; step %.3f ms mean, %.3f ms max; "
                 "frame %.3f ms mean, %.3f ms max over %llu frames\n",
                 static_cast<unsigned long long>(ticks), span, rate,
                 ticks ? 1000.0 * stepSeconds / static_cast<double>(ticks) : 0.0, 1000.0 * maxStepSeconds,
                 frames ? 1000.0 * frameSeconds / static_cast<double>(frames) : 0.0, 1000.0 * maxFrameSeconds,
                 static_cast<unsigned long long>(frames));
}

CMainDlg::CMainDlg() : platform::Dialog(loadDialogTemplate(IDD_PELVANTO_DIALOG)) {
    appIcon = loadIcon(IDR_MAINFRAME);
    const char* statsVar = std::getenv("PELVANTO_STATS");
    stats.enabled = statsVar && std::strcmp(statsVar, "1") == 0;
}

// The World goes with the members, after DestroyWindow has released the rendering state.
CMainDlg::~CMainDlg() = default;

bool CMainDlg::OnInitDialog() {
    platform::Dialog::OnInitDialog();
    // SDL windows have no system menu, so the About entry (string 101) has nowhere to go.
    platform::setIcon(window(), platform::IconKind::Big, appIcon);
    platform::setIcon(window(), platform::IconKind::Small, appIcon);

    const std::string source = appOptions.configPath ? *appOptions.configPath : "consts.ini";
    const ConstantsLoad load = appOptions.configPath ? loadConstants(source) : loadConstants();
    // Without consts.ini the defaults are meant; anything else that was not read is said.
    if (load.outcome == ConstantsLoad::Refused || (appOptions.configPath && load.outcome == ConstantsLoad::Missing))
        std::fprintf(stderr, "pelvanto: cannot read %s%s: %s; using the defaults\n",
                     appOptions.configPath ? "--config " : "", source.c_str(), load.reason.c_str());
    for (const std::string& line : constantsNotes(source, load, constants)) std::fprintf(stderr, "%s\n", line.c_str());
    const std::string sizeError = worldSizeError(constants, source);
    if (!sizeError.empty()) {
        std::fprintf(stderr, "%s\n", sizeError.c_str());
        exitStatus = 1;
        EndDialog(static_cast<int>(platform::commandCancel));
        return true;
    }
    if (appOptions.seed) world.build(*appOptions.seed);
    else world.build();

    // Without a context the calls below do nothing and the window stays without a picture.
    initGl(window(), *this);
    buildCircleList();
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    // Never larger than the GL can draw, nor than any screen is.
    const std::array<int, 2> drawable = maxViewportSize();
    platform::setMaxClientSize(window(), cappedWindowSide(drawable[0]), cappedWindowSide(drawable[1]));
    // The outer size until the first size change brings the client size.
    const platform::Rect outer = platform::windowRect(window());
    setProjection(outer.width(), outer.height());

    // The window system has its signal handlers by now; a quit signal also cuts a long step short.
    interruptStepsOnQuitSignals();
    platform::setTimer(window(), 0, 0);
    return true;
}

bool CMainDlg::DestroyWindow() {
    releaseGl(window(), *this);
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
        case MessageType::EraseBkgnd:
            m.result = OnEraseBkgnd(m.paint) ? 1 : 0;
            return;
        case MessageType::Size:
            OnSize(m.a, m.x, m.y);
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
        if (appIcon) platform::drawIcon(dc, x, y, *appIcon);
        platform::endPaint(dc);
        return;
    }
    platform::Dialog::OnPaint();
    const double start = stats.enabled ? nowSeconds() : 0.0;
    drawScene(world, windowDc);
    if (stats.enabled) {
        const double spent = nowSeconds() - start;
        ++stats.frames;
        stats.frameSeconds += spent;
        if (spent > stats.maxFrameSeconds) stats.maxFrameSeconds = spent;
    }
}

const platform::Icon* CMainDlg::OnQueryDragIcon() { return appIcon; }

void CMainDlg::OnTimer(unsigned) {
    const double start = stats.enabled ? nowSeconds() : 0.0;
    world.step();
    const std::string blowUp = checkBlowUp(blowUpWatch, world);
    if (!blowUp.empty()) std::fprintf(stderr, "pelvanto: %s\n", blowUp.c_str());
    if (stats.enabled) {
        const double end = nowSeconds();
        if (stats.ticks == 0) stats.firstTick = start;
        stats.lastTick = start;
        ++stats.ticks;
        stats.stepSeconds += end - start;
        if (end - start > stats.maxStepSeconds) stats.maxStepSeconds = end - start;
    }
    // A plain call, not an invalidation: exactly one frame per tick.
    OnPaint();
    Default();
}

bool CMainDlg::OnEraseBkgnd(platform::PaintCycle*) { return false; }

void CMainDlg::OnSize(unsigned, int cx, int cy) {
    Default();
    // A size reported while the window is being made comes before any context exists.
    if (glContext) setProjection(cx, cy);
}

}  // namespace pelvanto
