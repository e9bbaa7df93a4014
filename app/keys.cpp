// The table of the window's keys and the one lookup every key press goes through.

#include "app/keys.h"

#include <algorithm>

#include "app/main_dlg.h"
#include "app/sandbox.h"

namespace pelvanto {

namespace {

using platform::keyOf;
using platform::modShift;

// Ends the dialog as its standard commands do, with their identifier as the result.
void endWith(CMainDlg& dlg, unsigned command) {
    platform::Message m;
    // windowProc has no case for Command, so the message falls through to Default() and the
    // dialog's own command handling, with the identifier carried in m.a.
    m.type = platform::MessageType::Command;
    m.a = command;
    platform::sendMessage(dlg.window(), m);
}

void restartWithNewSeed(CMainDlg& dlg) {
    // The clock counts whole seconds, so this can equal the seed in use; dlg.seed is compared
    // before restart is called with the new one. The increment is unsigned and wraps to 0 after
    // the largest 32-bit value.
    std::uint32_t next = clockSeed();
    // Twice within a second the clock gives the same seed.
    if (next == dlg.seed) next = dlg.seed + 1;
    dlg.restart(next);
}

// A drawing key: its overlay on or off, the frame drawn again (also while paused).
template <bool OverlayOptions::*which>
void toggleOverlay(CMainDlg& dlg) {
    PhysicsWatch& p = dlg.physics;
    // The member is a template argument, so each instantiation is a plain function that fits the
    // act pointer of a KeyAction row.
    p.overlays.*which = !(p.overlays.*which);
    // Trails start afresh each time they are switched on, and hold no memory while off.
    if (!p.overlays.trails) p.trails.clear();
    // While paused with the panel hidden, OnTimer draws nothing, so the change would stay unseen
    // without this call. OnPaint also picks the drawing path from the overlays: with the last one
    // off and no panel or frame shot due, it goes back to drawScene.
    dlg.OnPaint();
}

// The panel's physics section; showing it shows the panel, and its counts start then.
void togglePhysics(CMainDlg& dlg) {
    PhysicsWatch& p = dlg.physics;
    if (p.shown) {
        p.shown = false;
        dlg.OnPaint();
        return;
    }
    // Reset before shown is set: runSubsteps adds to the work and OnPaint to the history only
    // while the section is shown, so what an earlier showing left behind must go first.
    p.work = WorkDone{};
    p.history = PhysicsHistory{};
    p.shown = true;
    if (dlg.panelShown) dlg.OnPaint();
    else dlg.showPanel(true);
    // Without a panel (no OpenGL) there is nothing to show it in.
    if (!dlg.panelShown) p.shown = false;
}

// Rows that share a key differ in their modifiers, so no press matches two rows and their order
// matters only for the lists. The lambdas capture nothing, which lets them convert to act's
// function pointer.
const std::vector<KeyAction> table = {
    {platform::keySpace, 0, KeyWhen::always, false, "Space", "pause / resume (from the tick shown)",
     [](CMainDlg& d) { d.togglePause(); }},
    {keyOf('n'), 0, KeyWhen::paused, true, "N", "one tick, while paused (held down, one a repeat)",
     [](CMainDlg& d) { d.stepOrFollow(); }},
    {platform::keyArrowLeft, 0, KeyWhen::paused, true, "Left", "one tick back, while paused",
     [](CMainDlg& d) { d.goBack(1); }},
    {platform::keyArrowLeft, modShift, KeyWhen::paused, true, "Shift+Left", "64 ticks back, while paused",
     [](CMainDlg& d) { d.goBack(64); }},
    {platform::keyArrowRight, 0, KeyWhen::paused, true, "Right", "one tick forward, while paused",
     [](CMainDlg& d) { d.goForward(1); }},
    {platform::keyArrowRight, modShift, KeyWhen::paused, true, "Shift+Right", "64 ticks forward, while paused",
     [](CMainDlg& d) { d.goForward(64); }},
    {keyOf('['), 0, KeyWhen::always, false, "[", "half the pace, down to a tick drawn over 8 frames",
     [](CMainDlg& d) { d.changePace(-1); }},
    {keyOf(']'), 0, KeyWhen::always, false, "]", "twice the pace, up to 8 ticks a frame",
     [](CMainDlg& d) { d.changePace(1); }},
    {platform::keyF6, 0, KeyWhen::always, false, "F6", "save the moment shown as pelvanto-SEED-TICK.state",
     [](CMainDlg& d) { d.saveShownState(); }},
    {keyOf('r'), 0, KeyWhen::always, false, "R", "restart from the same seed with the constants in force",
     [](CMainDlg& d) { d.restart(d.seed); }},
    {keyOf('r'), modShift, KeyWhen::always, false, "Shift+R", "restart with a new seed", restartWithNewSeed},
    {platform::keyF1, 0, KeyWhen::always, false, "F1", "show / hide the panel",
     [](CMainDlg& d) { d.showPanel(!d.panelShown); }},
    {platform::keyF5, 0, KeyWhen::always, false, "F5", "read the constants file again and restart with the same seed",
     [](CMainDlg& d) { d.reloadConstants(); }},
    {platform::keyHome, 0, KeyWhen::always, false, "Home", "the plain view again: no zoom, no pan",
     [](CMainDlg& d) { d.resetView(); }},
    {platform::keyF12, 0, KeyWhen::always, false, "F12", "save the window's pixels as pelvanto-SEED-TICK.png",
     [](CMainDlg& d) { d.saveFrame(); }},
    {keyOf('v'), 0, KeyWhen::always, false, "V", "velocity arrows of every body on / off",
     toggleOverlay<&OverlayOptions::velocity>},
    {keyOf('f'), 0, KeyWhen::always, false, "F", "force arrows of the held body and what it touches on / off",
     toggleOverlay<&OverlayOptions::forces>},
    {keyOf('t'), 0, KeyWhen::always, false, "T", "trails of the balls and the held body on / off",
     toggleOverlay<&OverlayOptions::trails>},
    {keyOf('d'), 0, KeyWhen::always, false, "D", "the mouse spring and the held body outlined on / off (on with V, F, T)",
     toggleOverlay<&OverlayOptions::drag>},
    {keyOf('p'), 0, KeyWhen::always, false, "P", "the panel's plots of energies and times and the held body",
     togglePhysics},
    {platform::keyEscape, 0, KeyWhen::panelHidden, false, "Esc", "end the program, while the panel is hidden",
     [](CMainDlg& d) { endWith(d, platform::commandCancel); }},
    {platform::keyEnter, 0, KeyWhen::panelHidden, false, "Enter", "end the program, while the panel is hidden",
     [](CMainDlg& d) { endWith(d, platform::commandOk); }},
};

bool applies(KeyWhen when, bool panelShown, bool paused) {
    switch (when) {
        case KeyWhen::always: return true;
        case KeyWhen::panelHidden: return !panelShown;
        case KeyWhen::paused: return paused;
    }
    // Reached only by a value outside the enumerators; such a row never acts.
    return false;
}

}  // namespace

const std::vector<KeyAction>& keyActions() { return table; }

const KeyAction* findKeyAction(const platform::KeyEvent& press, bool panelShown, bool paused) {
    for (const KeyAction& row : table) {
        // The modifiers must be equal, not merely included: Shift+R skips the plain R row, and
        // Ctrl+R finds no row at all.
        if (row.key != press.key || row.modifiers != press.modifiers) continue;
        // Holding Space therefore toggles the pause once, while holding N keeps stepping.
        if (press.repeat && !row.repeats) continue;
        if (applies(row.when, panelShown, paused)) return &row;
    }
    return nullptr;
}

std::string keyHelp() {
    std::string text;
    for (const KeyAction& row : table) {
        std::string name = row.name;
        // Pads the name to 20 characters, so "Shift+Right" (11) gets 9 spaces and the effects line
        // up. The max keeps resize from cutting a longer name, which would then run straight into
        // its effect.
        name.resize(std::max<std::size_t>(name.size(), 20), ' ');
        text += "  " + name + row.effect + "\n";
    }
    return text;
}

std::string keyNames() {
    std::string names;
    // The separator goes before each name but the first. It is wrapped in std::string because two
    // character pointers cannot be added.
    for (const KeyAction& row : table) names += std::string(names.empty() ? "" : ", ") + row.name;
    return names;
}

void CMainDlg::OnKeyDown(const platform::KeyEvent& press) {
    // The state is read once, before the action changes it. A press without a row is dropped here,
    // as windowProc does not pass key presses on to Default().
    if (const KeyAction* row = findKeyAction(press, panelShown, paused)) row->act(*this);
}

}  // namespace pelvanto
