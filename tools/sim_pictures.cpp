// Pictures of a headless run: the --png file claimed and folders made before the run, so a
// run of hours never ends in an unwritable file; each picture replaces its file only whole.

#include "tools/sim_pictures.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <filesystem>

#if PELVANTO_HAS_OFFSCREEN
#include "image/png_file.h"
#include "render/offscreen.h"
#endif

namespace pelvanto {

#if !PELVANTO_HAS_OFFSCREEN
// Never made: declared for the unique_ptrs' deleters only.
class OffscreenCanvas {};
struct TrailHistory {};
#endif

std::string framePath(const std::string& dir, std::uint64_t tick) {
    // The longest name fits: 6 characters of "frame-", up to 20 digits, 4 of ".png" and the
    // closing zero make 31.
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", tick);
    return (std::filesystem::path(dir) / name).string();
}

// Both are defined here, where the canvas and trail types are complete; the header only declares
// them, and the unique_ptrs could not delete them there.
SimPictures::SimPictures() = default;
SimPictures::~SimPictures() = default;

bool SimPictures::open(const SimOptions& options, RunFiles& files, std::string& error) {
    if (!options.pngPath && !options.framesDir) return true;
#if !PELVANTO_HAS_OFFSCREEN
    (void)files;
#if defined(__EMSCRIPTEN__)
    error = "--png and --frames are not available: the WebAssembly build has no OpenGL";
#else
    error = "--png and --frames are not available: this build has no OpenGL (built with PELVANTO_BUILD_APP=OFF)";
#endif
    return false;
#else
    if (options.pngPath && !files.writes("--png", *options.pngPath, WriteMode::Replace, pngFile, error)) return false;
    if (options.framesDir) {
        std::error_code ec;
        std::filesystem::create_directories(*options.framesDir, ec);
        if (ec || !std::filesystem::is_directory(*options.framesDir) || access(options.framesDir->c_str(), W_OK) != 0) {
            error = "cannot make the frame folder " + *options.framesDir + ": " +
                    (ec ? ec.message() : std::string("it is not a folder that may be written"));
            return false;
        }
        // A non-empty framesDir is what afterTick takes as the sign that frames are wanted, so it
        // is set only once the folder has passed.
        framesDir = *options.framesDir;
        every = options.every;
    }
    overlays = options.draw;
    if (overlays.trails) trails = std::make_unique<TrailHistory>();
    canvas = std::make_unique<OffscreenCanvas>();
    return canvas->open(options.width, options.height, error);
#endif
}

bool SimPictures::afterTick(const World& world, std::uint64_t tick, std::string& error) {
#if PELVANTO_HAS_OFFSCREEN
    // Recorded on every tick, before the test for a due frame, so that trails have no gaps with
    // --every 10 and also reach a lone --png picture.
    if (trails) trails->record(world);
#endif
    if (framesDir.empty() || tick % every != 0) return true;
#if PELVANTO_HAS_OFFSCREEN
    return writePng(framePath(framesDir, tick), canvas->draw(world, overlays, trails ? *trails : TrailHistory{}), error);
#else
    (void)world;
    (void)error;
    // Not reached after a successful open: in this build open refuses --frames and leaves
    // framesDir empty.
    return true;
#endif
}

bool SimPictures::atEnd(const World& world, std::string& error) {
    // The claim made in open stands for --png having been given. The picture does not depend on
    // `every`, so a last tick without a frame is still drawn.
    if (!pngFile.claimed()) return true;
#if PELVANTO_HAS_OFFSCREEN
    return writePng(pngFile, canvas->draw(world, overlays, trails ? *trails : TrailHistory{}), error);
#else
    (void)world;
    (void)error;
    return true;
#endif
}

}  // namespace pelvanto
