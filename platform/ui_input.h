#pragma once
// The immediate-mode UI's input: Dear ImGui's SDL2 backend, as Debian ships it, fed from the
// window's event loop. While it is on, every event goes to the UI first; a press of the left
// button over the UI and keys typed into its fields stay there and reach the window no more.
// Keys reach the UI one change a frame, so that no press is lost however short.

namespace pelvanto::platform {

struct Window;

// Starts the backend on the window and its current GL context, then feeds it. The UI's
// context must exist. False (and lastError) when the backend refuses.
bool startUiInput(Window& w);
// Stops feeding the UI and shuts the backend down; safe when it never started.
void stopUiInput(Window& w);
// Stops or resumes feeding a started backend, for a UI that is hidden and shown again.
void feedUiInput(Window& w, bool on);
// The backend's part of a new UI frame: the keys and text that are this frame's, display
// size, time, mouse state.
void newUiInputFrame();
// Whether the UI had input since its last frame, or typed keys still wait for one: the window
// should then draw a frame soon.
bool uiInputWaiting();

}  // namespace pelvanto::platform
