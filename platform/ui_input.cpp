// Dear ImGui's SDL2 backend on the platform window.

#include "platform/ui_input.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cfloat>
#include <deque>
#include <vector>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace pelvanto::platform {

namespace {

bool started = false;

// Key and text events wait here for the UI frame that is theirs. The backend keeps only
// whether a key is down, so a press and its release fed before one frame would never reach a
// widget: each key changes at most once a frame, and whatever came after waits its turn.
std::deque<SDL_Event> waiting;
// The UI had input since its last frame, which the next frame will show.
bool inputSinceFrame = false;

bool isInput(const SDL_Event& e) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            return true;
        default:
            return false;
    }
}

bool isTyping(const SDL_Event& e) {
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT;
}

void feedWaitingKeys() {
    std::vector<SDL_Scancode> changed;
    while (!waiting.empty()) {
        const SDL_Event& e = waiting.front();
        if (e.type != SDL_TEXTINPUT) {
            const SDL_Scancode code = e.key.keysym.scancode;
            for (SDL_Scancode c : changed)
                if (c == code) return;
            changed.push_back(code);
        }
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type != SDL_TEXTINPUT) {
            // The modifiers of the press itself, not of the moment it is fed.
            ImGuiIO& io = ImGui::GetIO();
            io.KeyShift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            io.KeyCtrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            io.KeyAlt = (e.key.keysym.mod & KMOD_ALT) != 0;
        }
        waiting.pop_front();
    }
}

}  // namespace

bool startUiInput(Window& w) {
    trace("startUiInput");
    if (!started) {
        if (!w.sdl || !ImGui_ImplSDL2_InitForOpenGL(w.sdl, SDL_GL_GetCurrentContext())) {
            setError("the UI's SDL2 backend could not start");
            return false;
        }
        started = true;
    }
    w.uiInput = true;
    return true;
}

void stopUiInput(Window& w) {
    w.uiInput = false;
    waiting.clear();
    inputSinceFrame = false;
    if (!started) return;
    trace("stopUiInput");
    ImGui_ImplSDL2_Shutdown();
    started = false;
}

void feedUiInput(Window& w, bool on) {
    w.uiInput = on && started;
    // Keys meant for a UI that was hidden are not typed into it when it shows again.
    if (!w.uiInput) waiting.clear();
}

bool uiInputWaiting() { return inputSinceFrame || !waiting.empty(); }

void newUiInputFrame() {
    inputSinceFrame = false;
    feedWaitingKeys();
    ImGui_ImplSDL2_NewFrame();
    // The backend reads the global pointer, which SDL refreshes only now and then on X11
    // (under Xvfb not before a button is pressed); the window's own state follows every move.
    ImGuiIO& io = ImGui::GetIO();
    if (io.MousePos.x == -FLT_MAX) return;
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    io.MousePos = ImVec2(static_cast<float>(x), static_cast<float>(y));
}

bool uiTakes(const Window& w, const SDL_Event& e) {
    if (!w.uiInput) return false;
    if (isInput(e)) inputSinceFrame = true;
    // The UI repeats a held key itself, from how long it has been down.
    if (isTyping(e)) {
        if (!(e.type == SDL_KEYDOWN && e.key.repeat)) waiting.push_back(e);
    } else {
        ImGui_ImplSDL2_ProcessEvent(&e);
    }
    // The flags are those of the last UI frame: what the pointer was over, what had the focus.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEWHEEL:
            // A press or a turn over the panel is the panel's: its buttons, its scrolling.
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
            // Alt+F4 closes the window even from a field, as the window manager's would.
            return io.WantTextInput && !(e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT));
        default:
            return false;
    }
}

}  // namespace pelvanto::platform
