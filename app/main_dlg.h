#pragma once
// The main window: a modal dialog that owns the World and the rendering handles, steps and
// draws on its timer, follows size changes, lets the mouse drag bodies and offers the
// sandbox's keys and panel.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mouse.h"
#include "app/physics_watch.h"
#include "app/run_tape.h"
#include "config/example_worlds.h"
#include "app/step_thread.h"
#include "config/constants.h"
#include "platform/dialog.h"
#include "render/gl_setup.h"
#include "replay/run_history.h"
#include "sim/blow_up.h"
#include "sim/world.h"
#include "ui/panel_model.h"

namespace pelvanto {

// Tick rate and time spent a tick, kept when PELVANTO_STATS=1 and printed at exit; with
// PELVANTO_STATS_FROM=N, only from the World's N-th tick on (and the frames drawn after it),
// so that a measurement can leave out a big world's first ticks.
struct TickStats {
    bool enabled = false;
    std::uint64_t fromTick = 0;  // 0: the frames before the first tick count too
    std::uint64_t ticks = 0;
    std::uint64_t frames = 0;
    double firstTick = 0;   // seconds on the steady clock
    double lastTick = 0;
    double lastTickEnd = 0;
    double stepSeconds = 0;
    double frameSeconds = 0;
    double maxStepSeconds = 0;
    double maxFrameSeconds = 0;
    // A tick still under way, for a second or more, when the program ended: how long it ran.
    double cutShortSeconds = 0;

    // The settings from the two variables' values (null when unset); a FROM that is no whole
    // number is named in `warning` and counting starts at the first tick.
    static TickStats fromEnvironment(const char* stats, const char* from, std::string& warning);
    // Tick `tick` of the World began at `start` (seconds) and its step took `seconds`.
    void addTick(std::uint64_t tick, double start, double seconds);
    // A frame drawn after tick `tick` took `seconds`.
    void addFrame(std::uint64_t tick, double seconds);
    void print(std::FILE* out) const;
};

// A press, move or release of the left button, as the window got it.
struct PointerEvent {
    ReplayEventKind kind = ReplayEventKind::Move;
    unsigned flags = 0;  // mkLButton while the button is down
    Point point;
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
    void OnRButtonDown(unsigned flags, Point point);
    void OnRButtonUp(unsigned flags, Point point);
    void OnMouseWheel(unsigned flags, Point point, int steps);
    // The view 1:1 (or the fitted box) again, without zoom or pan.
    void resetView();
    // Moves the view by what the pointer moved since panFrom.
    void panTo(Point point);
    bool OnEraseBkgnd(platform::PaintCycle* dc);
    void OnSize(unsigned type, int cx, int cy);
    // Every key press, looked up in the table of app/keys.h.
    void OnKeyDown(const platform::KeyEvent& press);

    // One tick: the end of its step, the start of the next tick's step, then its frame. Every
    // tick runs through here. The step runs on the step thread: while it has not ended, the
    // call returns within answerSeconds, the tick's progress in the caption, and the next
    // call waits on.
    void runTick();
    // The tick without its frame (the rest of it, when slow motion began it); false when a
    // quit signal stopped it or none may start.
    bool stepTick();
    // Before a tick's first substep: the recording, the history and the clock.
    void beginTick();
    // The tick's substeps up to `upTo` of substepsPerTick.
    void runSubsteps(int upTo);
    // After its last substep: the tick counts, then the mouse that waited for it acts.
    bool endTick();
    // A mouse event on the World: picking, dragging, letting go.
    void actOnPointer(const PointerEvent& e);
    // The frame's ticks at the pace set (app/pace.cpp): several a frame, or a share of one.
    void runAtPace();
    // `[` and `]`: half or twice the pace, from 1/8 to 8 ticks a frame.
    void changePace(int by);
    // A tick slow motion has begun is run to its end, so that the World holds a whole tick,
    // and the step thread's tick under way is dropped.
    void completeTick();
    // The next tick's step from the World as it is now, once the step thread is free.
    bool startTick();
    // The ended step into the World: the tick counts, is recorded and timed. False when a
    // quit signal cut it short.
    bool takeTick();
    // A whole tick is in the World, from either thread: counted, recorded, kept in the
    // history, and a blow-up said.
    void countTick();
    // The tick under way, if any, will never be taken: the World stays as it is.
    void dropTick();
    // Waits until the step thread steps nothing, so that the constants may change.
    void settleSteps();
    // The tick under way's progress for the title, once it has run for a second; none when
    // it is not `running`.
    void showTickProgress(bool running);
    // A fresh World from the constants in force and `seed`, at tick 0; the one way a World
    // is built, at start-up and on every restart.
    void buildWorld(std::uint32_t seed);
    // buildWorld with the panel's waiting constants taken first, then the frame of tick 0.
    void restart(std::uint32_t seed);
    // Reads the constants file again and restarts; an unreadable or refused file changes
    // nothing, and the result is false.
    bool reloadConstants();
    // Writes the constants in force to the file they were read from (consts.ini for an
    // example world).
    void saveConstants();
    // Reads the example world's file as F5 reads the constants file, and restarts.
    void openExampleWorld(const std::string& path);
    // Draws the frame now and saves it as pelvanto-SEED-TICK.png in the working directory.
    void saveFrame();
    void showPanel(bool show);
    // Puts "replay, tick T of END" in the title while a replay runs, and how far a tick that
    // has run for a second or more has got; the caption alone otherwise.
    void showReplayProgress();
    // The projection for a cx x cy client area: 1:1, or scaled down to fit the box.
    void applyProjection(int cx, int cy);

    // The time machine (app/time_machine.cpp). --state: the World at the saved moment; false,
    // with the reason on standard error, for a broken file.
    bool startFromState();
    // The history starts anew at the tick shown, with the constants in force.
    void beginHistory();
    // False, after beginning the history anew, when the constants changed since it began.
    bool historyHolds();
    // Shows tick `to` of the history as the run had it; paused, nothing else changes.
    void seekTick(std::uint64_t to);
    // The panel's timeline: pauses, then shows tick `to` of the history.
    void showTimelineTick(std::uint64_t to);
    // Left and Right: `ticks` back, or forward along the history and past its end as N does.
    void goBack(std::uint64_t ticks);
    void goForward(std::uint64_t ticks);
    // The run goes on from the tick shown: the history and a --record file forget what followed.
    void goOnFromShownTick();
    // Space: a run resumed in its history goes on from the tick shown.
    void togglePause();
    // N: the next tick, the one the run had while in its history, else a new one.
    void stepOrFollow();
    // F6: the moment shown as pelvanto-SEED-TICK.state in the working directory.
    void saveShownState();

    const platform::Icon* appIcon = nullptr;
    World world;
    std::uint32_t seed = 0;
    std::uint64_t tick = 0;  // ticks stepped since the World was built
    bool paused = false;
    bool panelShown = false;
    bool uiStarted = false;
    bool frameShotDue = false;
    int settleFrames = 0;    // paused: frames still due after the panel's last input
    double viewScale = 1;    // window pixels per box pixel: the fitted box's scale times the zoom
    // The view the wheel, the right button and Home change (app/view.cpp).
    double zoom = 1;         // 1/64 to 64
    double shiftX = 0;       // where box point (0, 0) lands, window pixels from the lower left
    double shiftY = 0;
    bool panning = false;    // the right button is held: moves pan the view
    Point panFrom;
    PanelModel panel;
    // What --record, --replay and --final-state do with the run.
    RunTape tape;
    std::string constantsPath;  // the file the constants come from: --config FILE or consts.ini
    // The constants come from an example world, which Save never writes: it writes consts.ini.
    bool constantsFromExample = false;
    std::vector<ExampleWorld> examples;  // the example worlds the panel lists
    // Ends the dialog before it shows, the process exiting with `status`.
    bool endAtStart(int status);
    // 1 when start-up refused the constants; the process exits with it.
    int exitStatus = 0;
    TickStats stats;
    std::string captionExtra;  // what the title shows after the caption
    BlowUpWatch blowUpWatch;
    // Every tick of the run since the World was built, the --state moment or the last
    // change of a constant; `tick` is the one shown, history.last() the run's newest.
    RunHistory history;
    Constants historyConstants;
    PhysicsWatch physics;
    // Ticks a frame as a power of two: -3 (a tick drawn over 8 frames) to 3 (8 ticks a frame).
    int paceLog2 = 0;
    // Of the tick slow motion is drawing; 0 between ticks.
    int substepsDone = 0;
    double tickStart = 0;    // seconds on the steady clock
    double tickSeconds = 0;  // spent in its substeps so far
    std::vector<PointerEvent> heldPointer;  // the mouse during a slow-motion tick
    // The held body was taken by the run shown (a saved state, a tick of the history), not by
    // a press in this window: it follows the mouse only while the button is down.
    bool heldByRun = false;
    // Steps a copy of `world`; `world` itself always holds the last whole tick.
    StepThread steps;
    Constants stepConstants;   // those in force when the tick under way started
    std::string tickProgress;  // "tick T: S of 30 substeps, N s", or empty
};

}  // namespace pelvanto
