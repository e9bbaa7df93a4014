// The window, its queries, timer, capture and icons, over SDL2.

#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "platform/platform_internal.h"

namespace pelvanto::platform {

namespace {

std::string& errorText() {
    static std::string text;
    return text;
}

bool isSet(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value && *value;
}

TraceHook& traceHook() {
    static TraceHook hook;
    return hook;
}

}  // namespace

const std::string& lastError() { return errorText(); }

void setError(std::string text) { errorText() = std::move(text); }

void setTraceHook(TraceHook hook) { traceHook() = std::move(hook); }

void trace(std::string_view line) {
    if (traceHook()) traceHook()(line);
}

const IconImage* Icon::image(int size) const {
    const IconImage* best = nullptr;
    for (const IconImage& img : images) {
        if (img.size == size) return &img;
        if (!best || img.size > best->size) best = &img;
    }
    return best;
}

std::uint32_t sdlWindowFlags(const Window& w) {
    std::uint32_t flags = w.shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // X11 window managers give every resizable window its minimise and maximise boxes.
    if (w.tmpl.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (w.pixelFormatSet) flags |= SDL_WINDOW_OPENGL;
    return flags;
}

bool createWindow(Window& w, const WindowTemplate& tmpl) {
    trace("createWindow");
    w.tmpl = tmpl;
    if (!w.videoStarted) {
        // Without a display SDL would only try drivers that print noise or show nothing.
        if (!isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY") && !isSet("SDL_VIDEODRIVER")) {
            setError("no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return false;
        }
        // Wayland without its runtime folder cannot work and its library complains on standard
        // error: with an X display at hand, SDL is sent to it alone.
        const bool asked = isSet("SDL_VIDEODRIVER");
        const bool waylandUsable = isSet("WAYLAND_DISPLAY") && (isSet("XDG_RUNTIME_DIR") || SDL_getenv("WAYLAND_DISPLAY")[0] == '/');
        const bool xOnly = !asked && !waylandUsable && isSet("DISPLAY");
        if (xOnly) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            setError(xOnly ? std::string("the X display ") + SDL_getenv("DISPLAY") + " named by DISPLAY cannot be opened"
                           : std::string("SDL could not start its video subsystem: ") + SDL_GetError());
            return false;
        }
        w.videoStarted = true;
        // SDL falls back to drivers that show nothing; only take them when asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* named = SDL_getenv("SDL_VIDEODRIVER");
        const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (invisible && !(named && std::strcmp(named, driver) == 0)) {
            setError(std::string("no display to show the window on (SDL found only its ") + driver +
                     " video driver)");
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            w.videoStarted = false;
            return false;
        }
    }
    w.shown = false;
    w.sdl = SDL_CreateWindow(tmpl.caption.c_str(), tmpl.x, tmpl.y, tmpl.clientWidth,
                             tmpl.clientHeight, sdlWindowFlags(w));
    if (!w.sdl) {
        setError(std::string("SDL_CreateWindow failed: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        w.videoStarted = false;
        return false;
    }
    w.sdlId = SDL_GetWindowID(w.sdl);
    return true;
}

void showWindow(Window& w) {
    if (!w.sdl) return;
    trace("showWindow");
    w.shown = true;
    SDL_ShowWindow(w.sdl);
}

void hideWindow(Window& w) {
    if (!w.sdl) return;
    trace("hideWindow");
    w.shown = false;
    SDL_HideWindow(w.sdl);
}

void destroyWindow(Window& w) {
    if (w.sdl) {
        trace("destroyWindow");
        killTimer(w);
        releaseCapture(w);
        SDL_DestroyWindow(w.sdl);
        w.sdl = nullptr;
        w.sdlId = 0;
    }
    if (w.videoStarted) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        w.videoStarted = false;
    }
    w.sink = nullptr;
    w.loopEnded = true;
}

void setCaption(Window& w, const std::string& caption) {
    if (w.sdl) SDL_SetWindowTitle(w.sdl, caption.c_str());
}

Rect clientRect(const Window& w) {
    if (!w.sdl || w.iconic) return {};
    int cw = 0;
    int ch = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    return {0, 0, cw, ch};
}

Rect screenClientRect(const Window& w) {
    if (!w.sdl) return {};
    int x = 0;
    int y = 0;
    int cw = 0;
    int ch = 0;
    SDL_GetWindowPosition(w.sdl, &x, &y);
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    return {x, y, x + cw, y + ch};
}

Rect windowRect(const Window& w) {
    if (!w.sdl) return {};
    const Rect client = screenClientRect(w);
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // Before the window manager has framed the window (it is not yet shown) no frame is known.
    if (SDL_GetWindowBordersSize(w.sdl, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    return {client.left - left, client.top - top, client.right + right, client.bottom + bottom};
}

bool isIconic(const Window& w) { return w.iconic; }

void setMaxClientSize(Window& w, int width, int height) {
    trace("setMaxClientSize " + std::to_string(width) + " " + std::to_string(height));
    w.maxClientWidth = std::max(width, 0);
    w.maxClientHeight = std::max(height, 0);
    if (!w.sdl) return;
    // SDL's maximum goes to the window manager as a size hint; 0 would mean "no maximum".
    SDL_SetWindowMaximumSize(w.sdl, w.maxClientWidth ? w.maxClientWidth : 65535,
                             w.maxClientHeight ? w.maxClientHeight : 65535);
    int cw = 0;
    int ch = 0;
    SDL_GetWindowSize(w.sdl, &cw, &ch);
    keepWithinMaxSize(w, cw, ch);
}

bool keepWithinMaxSize(Window& w, int cw, int ch) {
    const int width = w.maxClientWidth && cw > w.maxClientWidth ? w.maxClientWidth : cw;
    const int height = w.maxClientHeight && ch > w.maxClientHeight ? w.maxClientHeight : ch;
    if (width == cw && height == ch) return true;
    SDL_SetWindowSize(w.sdl, width, height);
    return false;
}

void setTimer(Window& w, unsigned id, std::uint32_t periodMs) {
    w.timerOn = true;
    w.timerId = id;
    w.timerPeriodMs = std::max(periodMs, minTimerPeriodMs);
    w.lastTickMs = SDL_GetTicks64();
    trace("setTimer " + std::to_string(id) + " " + std::to_string(w.timerPeriodMs));
}

void killTimer(Window& w) { w.timerOn = false; }

void setCapture(Window& w) {
    trace("setCapture");
    w.captured = true;
    // SDL refuses while no window has the keyboard focus; its own capture of a held button
    // still delivers moves and the release then.
    if (SDL_CaptureMouse(SDL_TRUE) != 0) setError(std::string("SDL_CaptureMouse: ") + SDL_GetError());
}

void releaseCapture(Window& w) {
    trace("releaseCapture");
    w.captured = false;
    SDL_CaptureMouse(SDL_FALSE);
}

void applyIcon(Window& w) {
    const Icon* icon = w.bigIcon ? w.bigIcon : w.smallIcon;
    if (!w.sdl || !icon) return;
    // SDL keeps one image per window: the large one, which the window manager scales down.
    const IconImage* img = icon->image(w.bigIcon ? 48 : 16);
    if (!img || img->rgba.empty()) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint8_t*>(img->rgba.data()), img->size, img->size, 32, img->size * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(w.sdl, surface);
    SDL_FreeSurface(surface);
}

void setIcon(Window& w, IconKind kind, const Icon* icon) {
    trace(kind == IconKind::Big ? "setIcon big" : "setIcon small");
    (kind == IconKind::Big ? w.bigIcon : w.smallIcon) = icon;
    applyIcon(w);
}

Menu* getSystemMenu(Window&) {
    // SDL offers no system menu on any of its window systems.
    return nullptr;
}

int systemMetric(Metric m) {
    switch (m) {
        case Metric::IconWidth:
        case Metric::IconHeight:
            return 32;
    }
    return 0;
}

}  // namespace pelvanto::platform
