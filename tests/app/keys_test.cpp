// The window's key table through the real handler: each key press, with its modifiers and
// repeat flag, with the panel shown or hidden and the world paused or running, against what it
// did to the real main window.

#include <filesystem>
#include <string>

#include "tests/app/scripted_dialog.h"

namespace pelvanto {
namespace {

using platform::keyOf;
using platform::MessageType;

// The dialog's state that the keys change.
struct Seen {
    bool paused = false;
    std::uint64_t tick = 0;
    std::uint32_t seed = 0;
    bool panelShown = false;
    OverlayOptions overlays;
    bool physics = false;
};

// Seen holds its own copies, so the dialog can change afterwards without altering the state it is
// compared with.
Seen seen(const CMainDlg& d) { return Seen{d.paused, d.tick, d.seed, d.panelShown, d.physics.overlays, d.physics.shown}; }

// What a key press changed in the dialog, in words; empty when nothing.
std::string whatChanged(const Seen& before, const CMainDlg& after, const std::filesystem::path& folder) {
    // Changes are added in the fixed order of the checks below, so a row that expects several must
    // list them in that order: "panel, plots", never "plots, panel".
    std::string changes;
    auto add = [&](const std::string& what) { changes += (changes.empty() ? "" : ", ") + what; };
    // Only a difference is reported, not its direction, which is why both pausing and resuming
    // read "paused".
    if (after.paused != before.paused) add("paused");
    if (after.tick == before.tick + 1) add("one tick");
    // A restart is recognised by the tick falling back to 0, so it shows only if the tick was
    // above 0 before the press. The seed then tells the two kinds apart: R keeps it, Shift+R draws
    // another.
    if (after.tick == 0 && before.tick != 0) add(after.seed == before.seed ? "restarted" : "new seed");
    if (after.panelShown != before.panelShown) add("panel");
    const OverlayOptions& o = after.physics.overlays;
    if (o.velocity != before.overlays.velocity) add("velocity");
    if (o.forces != before.overlays.forces) add("forces");
    if (o.trails != before.overlays.trails) add("trails");
    if (o.drag != before.overlays.drag) add("drag");
    if (after.physics.shown != before.physics) add("plots");
    // The panel's message is the only trace of the constants being read again. The caller must
    // empty it before the press, or an older message would count as this key's work.
    if (after.panel.message.find("again") != std::string::npos) add("read again");
    // Each .png in the folder adds one "picture", whoever wrote it, so the folder must hold none
    // before the press.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") add("picture");
    return changes;
}

TEST_F(ShellTest, EachKeyDoesWhatItsRowSaysAndOnlyNRepeats) {
    writeConstants("_cnt_pel 1 _cnt_nodes 3 _cnt_balls 1");
    struct Row {
        const char* name;
        // The key, its modifier bits and the repeat flag, in that order; the flag is true for a
        // key held down.
        platform::KeyEvent press;
        bool panel;
        bool paused;
        const char* changes;
    };
    const unsigned shift = platform::modShift;
    const unsigned ctrl = platform::modCtrl;
    const Row rows[] = {
        {"Space", {platform::keySpace, 0, false}, false, false, "paused"},
        {"Space resumes", {platform::keySpace, 0, false}, false, true, "paused"},
        {"Space held down", {platform::keySpace, 0, true}, false, false, ""},
        {"Ctrl+Space is no key of ours", {platform::keySpace, ctrl, false}, false, false, ""},
        {"N while paused", {keyOf('n'), 0, false}, false, true, "one tick"},
        {"N held down repeats", {keyOf('n'), 0, true}, false, true, "one tick"},
        {"N while running", {keyOf('n'), 0, false}, false, false, ""},
        {"R", {keyOf('r'), 0, false}, false, false, "restarted"},
        {"R held down", {keyOf('r'), 0, true}, false, false, ""},
        {"Shift+R", {keyOf('r'), shift, false}, false, false, "new seed"},
        {"Shift+R held down", {keyOf('r'), shift, true}, false, false, ""},
        {"F1 shows the panel", {platform::keyF1, 0, false}, false, false, "panel"},
        {"F1 hides the panel", {platform::keyF1, 0, false}, true, false, "panel"},
        {"F1 held down", {platform::keyF1, 0, true}, false, false, ""},
        {"F5", {platform::keyF5, 0, false}, false, false, "restarted, read again"},
        {"F12", {platform::keyF12, 0, false}, false, false, "picture"},
        {"Esc", {platform::keyEscape, 0, false}, false, false, "ended 2"},
        {"Enter", {platform::keyEnter, 0, false}, false, false, "ended 1"},
        {"Esc with the panel shown is the panel's", {platform::keyEscape, 0, false}, true, false, ""},
        {"Enter with the panel shown is the panel's", {platform::keyEnter, 0, false}, true, false, ""},
        {"Space with the panel shown", {platform::keySpace, 0, false}, true, false, "paused"},
        {"V", {keyOf('v'), 0, false}, false, false, "velocity"},
        {"V held down", {keyOf('v'), 0, true}, false, false, ""},
        {"F", {keyOf('f'), 0, false}, false, false, "forces"},
        {"T", {keyOf('t'), 0, false}, false, true, "trails"},
        {"D", {keyOf('d'), 0, false}, false, false, "drag"},
        {"Shift+V is no key of ours", {keyOf('v'), shift, false}, false, false, ""},
        {"P shows the panel with its plots", {keyOf('p'), 0, false}, false, false, "panel, plots"},
        {"P with the panel shown", {keyOf('p'), 0, false}, true, false, "plots"},
        {"a key of no row", {keyOf('a'), 0, false}, false, false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A picture left by the F12 row would otherwise be reported for every row after it.
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".png") std::filesystem::remove(entry.path());
        ScriptedDlg dlg;
        // This text matches no row, so a dialog that closes before the press fails even the rows
        // that expect no change.
        std::string changes = "(the key was never pressed)";
        bool endedByKey = false;
        dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
            if (m.type != MessageType::Timer || d.ticks != 2) return;
            // The panel and the pause are set before the snapshot, so that setting up the row is
            // not counted as something the key did.
            if (row.panel) d.showPanel(true);
            d.paused = row.paused;
            const Seen before = seen(d);
            d.panel.message.clear();
            // The handler is called directly, so its whole effect is there to compare on the next
            // line, before another message can tick the world.
            d.OnKeyDown(row.press);
            changes = whatChanged(before, d, folder);
            // This must be read before the EndDialog below, after which a dialog ended by the key
            // and one ended by the test look the same.
            endedByKey = d.ended();
            if (!d.ended()) d.EndDialog(-3);
        };
        const int result = dlg.DoModal();
        // The result is known only once DoModal has returned, so the ending is added last: Esc
        // gives "ended 2" and Enter "ended 1". The test's own -3 is left out.
        if (endedByKey) changes += (changes.empty() ? "" : ", ") + std::string("ended ") + std::to_string(result);
        EXPECT_EQ(changes, row.changes);
    }
}

}  // namespace
}  // namespace pelvanto
