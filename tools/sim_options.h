#pragma once
// The command line of the headless runner.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/overlay_options.h"

namespace pelvanto {

struct DragRequest {
    std::uint64_t index = 0;  // position in World::bodies
    double x = 0;
    double y = 0;
};

// The largest picture side; beyond it a frame no longer fits an offscreen surface.
constexpr int maxPictureSide = 8192;

struct SimOptions {
    std::optional<std::string> configPath;  // unset: consts.ini in the working directory
    std::optional<std::string> worldName;   // an example world's name, or "list"
    std::uint32_t seed = 1;
    std::uint64_t ticks = 1;
    std::optional<DragRequest> drag;
    int threads = 0;  // threads of the step; 0 lets it choose; the output is the same for any

    std::optional<std::string> replayPath;  // run this recording instead of seed, ticks and drag
    std::optional<std::string> statePath;   // start from this saved state instead of tick 0
    std::optional<std::string> saveStatePath;  // write the state after the run into this file
    std::optional<std::string> pngPath;     // picture of the final state
    std::optional<std::string> framesDir;   // a picture after every `every`-th tick
    std::optional<std::string> seriesPath;  // the quantities as CSV; "-" for standard output
    std::uint64_t every = 1;                // of the frames and the series' rows
    OverlayOptions draw;  // what the pictures draw over the world
    int width = 804;   // client size of the window the pictures show
    int height = 592;

    bool printConstants = false;
    bool quiet = false;  // print no state, for runs that only make pictures or files
    bool help = false;
    bool version = false;
};

// Parses argv[1..]; on failure returns nullopt and sets `error` to a one-line reason.
std::optional<SimOptions> parseSimOptions(const std::vector<std::string>& args, std::string& error);

// The usage text, ending in a line end.
const char* simUsage();

}  // namespace pelvanto
