// Turns SDL events into the window's messages and delivers them one at a time.
//
// Order of delivery: every SDL event waiting is handled first, in the order it arrived; when
// none waits, a due repaint is sent; only then, when the timer's period has passed since the
// last tick, one Timer message. A tick is never queued: however late the loop gets to it, one
// tick is delivered and the period starts again from then.

#include <SDL.h>

#include <string>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace pelvanto::platform {

namespace {

unsigned keyFlags(std::uint32_t buttons) {
    unsigned flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= mkLButton;
    if (buttons & SDL_BUTTON_RMASK) flags |= mkRButton;
    if (buttons & SDL_BUTTON_MMASK) flags |= mkMButton;
    return flags;
}

Message mouseMessage(MessageType type, unsigned flags, int x, int y) {
    Message m;
    m.type = type;
    m.a = flags;
    m.x = x;
    m.y = y;
    return m;
}

Message sizeMessage(unsigned kind, int cx, int cy) {
    Message m;
    m.type = MessageType::Size;
    m.a = kind;
    m.x = cx;
    m.y = cy;
    return m;
}

Message commandMessage(MessageType type, unsigned id) {
    Message m;
    m.type = type;
    m.a = id;
    return m;
}

void translateWindowEvent(Window& w, const SDL_WindowEvent& e) {
    switch (e.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // A minimised window keeps reporting 0 x 0 until it is restored.
            if (w.iconic) return;
            // Too large to draw: taken back, and the size it comes back to is reported.
            if (!keepWithinMaxSize(w, e.data1, e.data2)) return;
            const bool maximized = (SDL_GetWindowFlags(w.sdl) & SDL_WINDOW_MAXIMIZED) != 0;
            sendMessage(w, sizeMessage(maximized ? sizeMaximized : sizeRestored, e.data1, e.data2));
            invalidate(w, true);
            return;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            if (w.iconic) return;
            w.iconic = true;
            sendMessage(w, sizeMessage(sizeMinimized, 0, 0));
            invalidate(w, true);
            return;
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            // Leaving the maximised state without a change of size comes through
            // SIZE_CHANGED or not at all; only the way back from an icon needs a Size here.
            if (!w.iconic) return;
            w.iconic = false;
            const Rect r = clientRect(w);
            const unsigned kind = e.event == SDL_WINDOWEVENT_MAXIMIZED ? sizeMaximized : sizeRestored;
            sendMessage(w, sizeMessage(kind, r.width(), r.height()));
            invalidate(w, true);
            return;
        }
        case SDL_WINDOWEVENT_EXPOSED:
            invalidate(w, true);
            return;
        case SDL_WINDOWEVENT_CLOSE:
            // The close box and the window manager's close (Alt+F4) ask the window to close.
            sendMessage(w, commandMessage(MessageType::SysCommand, scClose));
            return;
        default:
            return;
    }
}

// Our name of an SDL key: the basic Latin characters are the same codes in both.
unsigned keyName(SDL_Keycode key) {
    if (key > 0 && key < 0x80) return static_cast<unsigned>(key);
    if (key >= SDLK_F1 && key <= SDLK_F12) return keyF1 + static_cast<unsigned>(key - SDLK_F1);
    switch (key) {
        case SDLK_KP_ENTER: return keyEnter;
        case SDLK_LEFT: return keyArrowLeft;
        case SDLK_RIGHT: return keyArrowRight;
        case SDLK_UP: return keyArrowUp;
        case SDLK_DOWN: return keyArrowDown;
        case SDLK_HOME: return keyHome;
        case SDLK_END: return keyEnd;
        case SDLK_PAGEUP: return keyPageUp;
        case SDLK_PAGEDOWN: return keyPageDown;
        case SDLK_INSERT: return keyInsert;
        default: return keyUnknown;
    }
}

void translateKey(Window& w, const SDL_KeyboardEvent& e) {
    if (e.keysym.sym == SDLK_F4 && (e.keysym.mod & KMOD_ALT)) {
        // Without a window manager Alt+F4 reaches the window itself.
        sendMessage(w, commandMessage(MessageType::SysCommand, scClose));
        return;
    }
    // Every key goes to the window whole; app/ decides what it does.
    Message m;
    m.type = MessageType::KeyDown;
    m.key.key = keyName(e.keysym.sym);
    if (e.keysym.mod & KMOD_SHIFT) m.key.modifiers |= modShift;
    if (e.keysym.mod & KMOD_CTRL) m.key.modifiers |= modCtrl;
    if (e.keysym.mod & KMOD_ALT) m.key.modifiers |= modAlt;
    m.key.repeat = e.repeat != 0;
    sendMessage(w, m);
}

void translate(Window& w, const SDL_Event& e) {
    if (uiTakes(w, e)) return;
    switch (e.type) {
        case SDL_QUIT:
            // The session or a signal asks the program to end: the same as the close box.
            sendMessage(w, commandMessage(MessageType::SysCommand, scClose));
            return;
        case SDL_WINDOWEVENT:
            if (e.window.windowID == w.sdlId) translateWindowEvent(w, e.window);
            return;
        case SDL_KEYDOWN:
            if (e.key.windowID == w.sdlId) translateKey(w, e.key);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const bool left = e.button.button == SDL_BUTTON_LEFT;
            if (e.button.windowID != w.sdlId || (!left && e.button.button != SDL_BUTTON_RIGHT)) return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
            const MessageType type = left ? (down ? MessageType::LButtonDown : MessageType::LButtonUp)
                                          : (down ? MessageType::RButtonDown : MessageType::RButtonUp);
            sendMessage(w, mouseMessage(type, keyFlags(buttons), e.button.x, e.button.y));
            return;
        }
        case SDL_MOUSEWHEEL: {
            if (e.wheel.windowID != w.sdlId || e.wheel.y == 0) return;
            Message m = mouseMessage(MessageType::MouseWheel, keyFlags(SDL_GetMouseState(nullptr, nullptr)),
                                     e.wheel.mouseX, e.wheel.mouseY);
            m.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            sendMessage(w, m);
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.windowID != w.sdlId) return;
            sendMessage(w, mouseMessage(MessageType::MouseMove, keyFlags(e.motion.state),
                                        e.motion.x, e.motion.y));
            return;
        default:
            return;
    }
}

}  // namespace

std::intptr_t sendMessage(Window& w, Message message) {
    if (!w.sink) return 0;
    w.sink->receive(message);
    return message.result;
}

void invalidate(Window& w, bool erase) {
    w.invalid = true;
    w.eraseDue = w.eraseDue || erase;
}

void endLoop(Window& w) { w.loopEnded = true; }

void runLoop(Window& w) {
    w.loopEnded = false;
    while (!w.loopEnded && w.sdl) {
        SDL_Event e;
        if (SDL_PollEvent(&e)) {
            translate(w, e);
            continue;
        }
        if (w.invalid) {
            Message paint;
            paint.type = MessageType::Paint;
            sendMessage(w, paint);
            // A handler that does not validate must not make the loop spin on repaints.
            w.invalid = false;
            continue;
        }
        if (w.timerOn) {
            const std::uint64_t now = SDL_GetTicks64();
            const std::uint64_t due = w.lastTickMs + w.timerPeriodMs;
            if (now >= due) {
                w.lastTickMs = now;
                sendMessage(w, commandMessage(MessageType::Timer, w.timerId));
                continue;
            }
            if (SDL_WaitEventTimeout(&e, static_cast<int>(due - now))) translate(w, e);
            continue;
        }
        if (SDL_WaitEvent(&e)) {
            translate(w, e);
        } else {
            setError(std::string("SDL_WaitEvent failed: ") + SDL_GetError());
            return;
        }
    }
}

void defWindowProc(Window& w, Message& m) {
    switch (m.type) {
        case MessageType::Paint: {
            PaintCycle paint = beginPaint(w);
            endPaint(paint);
            return;
        }
        case MessageType::EraseBkgnd:
            // A GL surface has no background brush; the next frame covers it all.
            m.result = 1;
            return;
        case MessageType::SysCommand:
            switch (m.a & 0xFFF0) {
                case scClose:
                    sendMessage(w, commandMessage(MessageType::Command, commandCancel));
                    return;
                case scMinimize:
                    if (w.sdl) SDL_MinimizeWindow(w.sdl);
                    return;
                case scMaximize:
                    if (w.sdl) SDL_MaximizeWindow(w.sdl);
                    return;
                case scRestore:
                    if (w.sdl) SDL_RestoreWindow(w.sdl);
                    return;
                default:
                    return;
            }
        default:
            return;
    }
}

}  // namespace pelvanto::platform
