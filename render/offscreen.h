#pragma once
// Pictures of the World without a display: the scene code draws into an offscreen OpenGL
// context (Mesa's EGL on its surfaceless platform, a pbuffer the size of the picture), with
// the state the window draws with, and the frame is read back as it would show in the window.

#include <memory>
#include <string>

#include "image/png_file.h"
#include "render/overlays.h"
#include "sim/world.h"

namespace pelvanto {

struct OffscreenContext;
struct OffscreenContextDeleter {
    void operator()(OffscreenContext* context) const;
};

class OffscreenCanvas {
public:
    // Makes a context with a width x height surface current on this thread. False, with
    // `error` saying why, when there is no such context.
    bool open(int width, int height, std::string& error);

    // The frame the window shows for `world` at this client size, any frame after its first,
    // with the overlays asked for drawn over it; rows top to bottom, alpha 255.
    RgbaImage draw(const World& world, const OverlayOptions& overlays = {}, const TrailHistory& trails = {});

private:
    std::unique_ptr<OffscreenContext, OffscreenContextDeleter> context;
    int width = 0;
    int height = 0;
    bool drawnOnce = false;
};

}  // namespace pelvanto
