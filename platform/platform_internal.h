#pragma once
// Helpers shared by the platform's own sources; never included outside platform/.

#include <cstdint>
#include <string>

union SDL_Event;

namespace pelvanto::platform {

struct Window;
struct Rect;

// Records why the last operation failed, for lastError.
void setError(std::string text);
// SDL window flags for the window's template and state.
std::uint32_t sdlWindowFlags(const Window& w);
// The client area on the screen: left, top, right, bottom; empty without an SDL window.
Rect screenClientRect(const Window& w);
// Sets a window of client size cw x ch back within its maximum size; false when it was larger.
bool keepWithinMaxSize(Window& w, int cw, int ch);
// Gives the SDL window the image of the icons set with setIcon.
void applyIcon(Window& w);
// Hands the event to the UI while its input is fed (ui_input.h); true when the UI keeps it
// from the window: a button pressed over the UI, a key typed into one of its fields.
bool uiTakes(const Window& w, const SDL_Event& e);

}  // namespace pelvanto::platform
