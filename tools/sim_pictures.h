#pragma once
// The pictures of pelvanto-sim: --png after the run and --frames during it, drawn offscreen
// by the window's drawing code. A build without the desktop program has no OpenGL, and there
// asking for a picture is refused.

#include <cstdint>
#include <memory>
#include <string>

#include "files/user_files.h"
#include "sim/world.h"
#include "tools/sim_options.h"

namespace pelvanto {

class OffscreenCanvas;
struct TrailHistory;

class SimPictures {
public:
    SimPictures();
    ~SimPictures();

    // Claims the --png file among the run's files, makes the frame folder and the context,
    // only when pictures are asked for; false, with `error` set, when they cannot be made.
    bool open(const SimOptions& options, RunFiles& files, std::string& error);
    // After tick `tick` (from 1): a frame when one is due.
    bool afterTick(const World& world, std::uint64_t tick, std::string& error);
    // After the last tick: the --png picture.
    bool atEnd(const World& world, std::string& error);

private:

    std::unique_ptr<OffscreenCanvas> canvas;
    OutputFile pngFile;
    OverlayOptions overlays;
    std::unique_ptr<TrailHistory> trails;  // made only when trails are drawn
    std::string framesDir;
    std::uint64_t every = 1;
};

// The path of the frame after `tick` in `dir`: DIR/frame-NNNNNN.png, at least six digits.
std::string framePath(const std::string& dir, std::uint64_t tick);

}  // namespace pelvanto
