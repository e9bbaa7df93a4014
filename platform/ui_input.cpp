// Dear ImGui's SDL2 backend on the platform window.

#include "platform/ui_input.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <cfloat>

#include "platform/platform_internal.h"
#include "platform/window.h"

namespace pelvanto::platform {

namespace {
bool started = false;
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
    if (!started) return;
    trace("stopUiInput");
    ImGui_ImplSDL2_Shutdown();
    started = false;
}

void feedUiInput(Window& w, bool on) { w.uiInput = on && started; }

void newUiInputFrame() {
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
    ImGui_ImplSDL2_ProcessEvent(&e);
    // The flags are those of the last UI frame: what the pointer was over, what had the focus.
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
            // Alt+F4 closes the window even from a field, as the window manager's would.
            return io.WantTextInput && !(e.key.keysym.sym == SDLK_F4 && (e.key.keysym.mod & KMOD_ALT));
        default:
            return false;
    }
}

}  // namespace pelvanto::platform
