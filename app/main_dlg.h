#pragma once
// The main window: a modal dialog that owns the World and the rendering handles, steps and
// draws on its timer, follows size changes and lets the mouse drag bodies.

#include <cstdint>
#include <cstdio>

#include "app/mouse.h"
#include "platform/dialog.h"
#include "render/gl_setup.h"
#include "sim/blow_up.h"
#include "sim/world.h"

namespace pelvanto {

// Tick rate and time spent a tick, kept when PELVANTO_STATS=1 and printed at exit.
struct TickStats {
    bool enabled = false;
    std::uint64_t ticks = 0;
    std::uint64_t frames = 0;
    double firstTick = 0;   // seconds on the steady clock
    double lastTick = 0;
    double stepSeconds = 0;
    double frameSeconds = 0;
    double maxStepSeconds = 0;
    double maxFrameSeconds = 0;

    void print(std::FILE* out) const;
};

// The system-menu command of the About entry; identifiers 16 to 31 all mean it.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

class CMainDlg : public platform::Dialog, public GlBinding {
public:
    CMainDlg();
    ~CMainDlg() override;

    bool OnInitDialog() override;
    // Releases the rendering state, then destroys the window.
    bool DestroyWindow() override;
    // The message map: each message to its handler, the rest to default processing.
    void windowProc(platform::Message& message) override;

    void OnSysCommand(unsigned id, std::intptr_t lParam);
    void OnPaint();
    const platform::Icon* OnQueryDragIcon();
    void OnTimer(unsigned id);
    void OnLButtonDown(unsigned flags, Point point);
    void OnLButtonUp(unsigned flags, Point point);
    void OnMouseMove(unsigned flags, Point point);
    bool OnEraseBkgnd(platform::PaintCycle* dc);
    void OnSize(unsigned type, int cx, int cy);

    const platform::Icon* appIcon = nullptr;
    World world;
    // 1 when start-up refused the constants; the process exits with it.
    int exitStatus = 0;
    TickStats stats;
    BlowUpWatch blowUpWatch;
};

}  // namespace pelvanto
