#pragma once
// The command line of the desktop program.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelvanto {

struct AppOptions {
    std::optional<std::string> configPath;  // unset: consts.ini in the working directory
    std::optional<std::uint32_t> seed;      // unset: the clock seeds the world
    std::optional<std::string> recordPath;  // write the run to this replay file
    std::optional<std::string> replayPath;  // show this recorded run, then go on live
    std::optional<std::string> finalStatePath;  // write the bodies' state here on exit
    std::optional<std::string> statePath;   // open on the moment saved in this state file
    std::optional<std::string> worldName;   // an example world's name, or "list"
    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on failure returns nullopt and sets `error` to a one-line reason.
std::optional<AppOptions> parseAppOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, ending in a line end.
const char* appUsage();
// What --help prints: the usage, then every key of the window and what the mouse does.
const char* appHelp();

// The options the program was started with; set by main before the window is made.
extern AppOptions appOptions;

}  // namespace pelvanto
