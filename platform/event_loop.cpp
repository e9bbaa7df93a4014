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

// The keys that reach the window as KeyDown, or 0 for one that is dropped.
unsigned ownKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_SPACE: return keySpace;
        case SDLK_n: return keyN;
        case SDLK_r: return keyR;
        case SDLK_F1: return keyF1;
        case SDLK_F5: return keyF5;
        case SDLK_F12: return keyF12;
        default: return 0;
    }
}

void translateKey(Window& w, const SDL_KeyboardEvent& e) {
    const SDL_Keycode key = e.keysym.sym;
    if (const unsigned own = ownKey(key)) {
        Message m = commandMessage(MessageType::KeyDown, own);
        m.x = (e.keysym.mod & KMOD_SHIFT) ? modShift : 0;
        m.y = e.repeat ? 1 : 0;
        sendMessage(w, m);
    } else if (key == SDLK_ESCAPE) {
        sendMessage(w, commandMessage(MessageType::Command, commandCancel));
    } else if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
        sendMessage(w, commandMessage(MessageType::Command, commandOk));
    } else if (key == SDLK_F4 && (e.keysym.mod & KMOD_ALT)) {
        // Without a window manager Alt+F4 reaches the window itself.
        sendMessage(w, commandMessage(MessageType::SysCommand, scClose));
    }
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
            if (e.button.windowID != w.sdlId || e.button.button != SDL_BUTTON_LEFT) return;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            const std::uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
            sendMessage(w, mouseMessage(down ? MessageType::LButtonDown : MessageType::LButtonUp,
                                        keyFlags(buttons), e.button.x, e.button.y));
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
