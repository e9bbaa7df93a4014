#pragma once
// The immediate-mode UI drawn over the frame with Dear ImGui's OpenGL2 backend as Debian
// ships it. The backend keeps its own GL state (a font texture) and restores what it changes.

namespace pelvanto {

// Starts the backend on the current context; once, after the UI's context exists.
bool startUiRender();
// Shuts it down while its context is still current; safe when it never started.
void stopUiRender();
// The renderer's part of a new UI frame.
void newUiRenderFrame();
// Ends the UI frame and draws it over what the frame holds so far.
void drawUi();

}  // namespace pelvanto
