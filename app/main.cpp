// The program's entry: the one application object runs it.

#include "app/main_app.h"

// Constructed during static initialisation, before main.
pelvanto::CMainApp theApp;

int main() { return pelvanto::platform::WinApp::run(); }
