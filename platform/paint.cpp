// The paint cycle: the background asked for first, the frame presented at its end.

#include <SDL.h>

#include <string>

#include "platform/window.h"

namespace pelvanto::platform {

PaintCycle beginPaint(Window& w) {
    trace("beginPaint");
    PaintCycle paint;
    paint.window = &w;
    w.invalid = false;
    if (w.eraseDue) {
        w.eraseDue = false;
        Message erase;
        erase.type = MessageType::EraseBkgnd;
        erase.paint = &paint;
        paint.erased = sendMessage(w, erase) != 0;
    }
    return paint;
}

void endPaint(PaintCycle& paint) {
    trace("endPaint");
    if (paint.drew && paint.window && paint.window->sdl) SDL_GL_SwapWindow(paint.window->sdl);
    paint.drew = false;
}

}  // namespace pelvanto::platform
