#pragma once
// The application object: starts the main window and ends the process when it closes.

#include "platform/dialog.h"

namespace pelvanto {

class CMainApp : public platform::WinApp {
public:
    CMainApp() = default;
    bool InitInstance() override;
};

}  // namespace pelvanto
