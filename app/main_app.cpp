// Start-up and end of the application.

#include "app/main_app.h"

#include <cstdio>
#include <cstdlib>

#include "app/main_dlg.h"

namespace pelvanto {


bool CMainApp::InitInstance() {
    platform::initCommonControls();
    platform::WinApp::InitInstance();
    // Names where settings would live; the program reads and writes none.
    SetRegistryKey("Local AppWizard-Generated Applications");

    CMainDlg dlg;
    m_pMainWnd = &dlg;
    if (dlg.DoModal() == -1) {
        std::fprintf(stderr, "pelvanto: cannot open the main window: %s; exiting\n",
                     platform::lastError().c_str());
        exitCode = 1;
    } else {
        exitCode = dlg.exitStatus;
    }
    if (dlg.stats.enabled) dlg.stats.print(stderr);
    // A crowded World's single substep can run on for minutes: the process then ends without
    // waiting for it, everything it keeps (the recording, the final state) being written.
    if (!dlg.steps.free()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    m_pMainWnd = nullptr;
    // The process ends here; there is no message loop after the dialog.
    return false;
}

}  // namespace pelvanto
