#pragma once
// The window's keys in one table: which key, with which modifiers, does what and when, and
// whether holding it down repeats it. A new key is one row; --help and the panel's header
// list the rows, and the manual page is checked against them.

#include <string>
#include <vector>

#include "platform/window.h"

namespace pelvanto {

class CMainDlg;

// When a key acts.
enum class KeyWhen {
    always,
    panelHidden,  // while the panel shows, the key is the panel's (Enter and Esc)
    paused,
};

struct KeyAction {
    unsigned key;        // platform::Key
    unsigned modifiers;  // exactly these of Shift, Ctrl and Alt are held (platform::modShift ...)
    KeyWhen when;
    bool repeats;        // held down, it acts again at every repeat of the keyboard
    const char* name;    // as the user reads it: "Shift+R"
    const char* effect;  // one line
    void (*act)(CMainDlg& dlg);
};

// Every row, in the order --help lists them.
const std::vector<KeyAction>& keyActions();

// The row that `press` sets off with the panel shown or hidden and the world paused or not;
// null for a key that does nothing then.
const KeyAction* findKeyAction(const platform::KeyEvent& press, bool panelShown, bool paused);

// One line a key, "  NAME  EFFECT", for --help and the panel.
std::string keyHelp();
// The keys' names in table order, "Space, N, ..." for the panel's header.
std::string keyNames();

}  // namespace pelvanto
