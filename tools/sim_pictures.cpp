// Pictures of a headless run: paths checked and folders made before the run, so a run of
// hours never ends in an unwritable file.

#include "tools/sim_pictures.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if PELVANTO_HAS_OFFSCREEN
#include "image/png_file.h"
#include "render/offscreen.h"
#endif

namespace pelvanto {

#if !PELVANTO_HAS_OFFSCREEN
// Never made: declared for the unique_ptr's deleter only.
class OffscreenCanvas {};
#endif

namespace {

#if PELVANTO_HAS_OFFSCREEN
// Whether a file can be made at `path`: its folder exists and may be written.
bool canCreate(const std::string& path, std::string& error) {
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (parent.empty()) parent = ".";
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        error = "cannot write the picture " + path + ": it is a folder";
        return false;
    }
    if (!std::filesystem::is_directory(parent, ec) || access(parent.c_str(), W_OK) != 0) {
        error = "cannot write the picture " + path + ": " + parent.string() +
                (std::filesystem::exists(parent, ec) ? " is not a folder that may be written" : " does not exist");
        return false;
    }
    return true;
}
#endif

}  // namespace

std::string framePath(const std::string& dir, std::uint64_t tick) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06" PRIu64 ".png", tick);
    return (std::filesystem::path(dir) / name).string();
}

SimPictures::SimPictures() = default;
SimPictures::~SimPictures() = default;

bool SimPictures::open(const SimOptions& options, std::string& error) {
    if (!options.pngPath && !options.framesDir) return true;
#if !PELVANTO_HAS_OFFSCREEN
    error = "--png and --frames are not available: this build has no OpenGL (built with PELVANTO_BUILD_APP=OFF)";
    return false;
#else
    if (options.pngPath) {
        if (!canCreate(*options.pngPath, error)) return false;
        pngPath = *options.pngPath;
    }
    if (options.framesDir) {
        std::error_code ec;
        std::filesystem::create_directories(*options.framesDir, ec);
        if (ec || !std::filesystem::is_directory(*options.framesDir) || access(options.framesDir->c_str(), W_OK) != 0) {
            error = "cannot make the frame folder " + *options.framesDir + ": " +
                    (ec ? ec.message() : std::string("it is not a folder that may be written"));
            return false;
        }
        framesDir = *options.framesDir;
        every = options.every;
    }
    canvas = std::make_unique<OffscreenCanvas>();
    return canvas->open(options.width, options.height, error);
#endif
}

bool SimPictures::afterTick(const World& world, std::uint64_t tick, std::string& error) {
    if (framesDir.empty() || tick % every != 0) return true;
    return drawTo(world, framePath(framesDir, tick), error);
}

bool SimPictures::atEnd(const World& world, std::string& error) {
    return pngPath.empty() || drawTo(world, pngPath, error);
}

bool SimPictures::drawTo(const World& world, const std::string& path, std::string& error) {
#if PELVANTO_HAS_OFFSCREEN
    return writePng(path, canvas->draw(world), error);
#else
    (void)world;
    error = "cannot draw " + path + " without OpenGL";
    return false;
#endif
}

}  // namespace pelvanto
