// The program's entry: reads the command line, then the one application object runs it.

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_app.h"
#include "app/options.h"

// Constructed during static initialisation, before main.
pelvanto::CMainApp theApp;

int main(int argc, char** argv) {
    std::string error;
    const auto options = pelvanto::parseAppOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "pelvanto: %s\n%s", error.c_str(), pelvanto::appUsage());
        return 2;
    }
    if (options->help) {
        std::fputs(pelvanto::appHelp(), stdout);
        return 0;
    }
    if (options->version) {
        std::puts("pelvanto " PELVANTO_VERSION);
        return 0;
    }
    pelvanto::appOptions = *options;
    return pelvanto::platform::WinApp::run();
}
