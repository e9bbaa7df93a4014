// The program's entry: reads the command line, then the one application object runs it.

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_app.h"
#include "app/options.h"
#include "app/step_thread.h"
#include "config/example_worlds.h"
#include "config/standard_streams.h"

// Constructed during static initialisation, before main.
pelvanto::CMainApp theApp;

int main(int argc, char** argv) {
    // A --record into a pipe whose reader has left is a failed write, not the program's end.
    pelvanto::prepareStandardStreams(pelvanto::ClosedPipe::IsAWriteError);
    std::string error;
    const auto options = pelvanto::parseAppOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "pelvanto: %s\n%s", error.c_str(), pelvanto::appUsage());
        return 2;
    }
    if (options->help) {
        std::fputs(pelvanto::appHelp(), stdout);
        return pelvanto::finishOutput("pelvanto", 0);
    }
    if (options->version) {
        std::puts("pelvanto " PELVANTO_VERSION);
        return pelvanto::finishOutput("pelvanto", 0);
    }
    pelvanto::appOptions = *options;
    if (options->worldName) {
        if (*options->worldName == "list") {
            std::fputs(pelvanto::exampleWorldList().c_str(), stdout);
            return pelvanto::finishOutput("pelvanto", 0);
        }
        const auto world = pelvanto::findExampleWorld(*options->worldName, error);
        if (!world) {
            std::fprintf(stderr, "pelvanto: %s\n%s", error.c_str(), pelvanto::appUsage());
            return 2;
        }
        pelvanto::appOptions.configPath = world->path;
    }
    pelvanto::shareCoresWithRasterizer();
    return pelvanto::platform::WinApp::run();
}
