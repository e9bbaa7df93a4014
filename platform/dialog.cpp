// The modal dialog and the application object.

#include "platform/dialog.h"

#include <SDL.h>

#include <utility>

namespace pelvanto::platform {

Dialog::Dialog(WindowTemplate tmpl) { window_.tmpl = std::move(tmpl); }

Dialog::~Dialog() { destroyWindow(window_); }

int Dialog::DoModal() {
    ended_ = false;
    result_ = 0;
    if (!createWindow(window_, window_.tmpl)) return -1;
    window_.sink = this;
    OnInitDialog();
    // A dialog ended during its initialisation is never shown.
    if (!ended_) {
        showWindow(window_);
        runLoop(window_);
    }
    hideWindow(window_);
    DestroyWindow();
    return result_;
}

bool Dialog::OnInitDialog() { return true; }

bool Dialog::DestroyWindow() {
    const bool existed = window_.sdl != nullptr;
    destroyWindow(window_);
    return existed;
}

void Dialog::EndDialog(int result) {
    result_ = result;
    ended_ = true;
    endLoop(window_);
}

void Dialog::receive(Message& message) {
    Message* outer = current_;
    current_ = &message;
    windowProc(message);
    current_ = outer;
}

void Dialog::windowProc(Message&) { Default(); }

void Dialog::Default() {
    if (!current_) return;
    Message& m = *current_;
    // A dialog's two standard commands end it with their identifier as the result.
    if (m.type == MessageType::Command && (m.a == commandOk || m.a == commandCancel)) {
        EndDialog(static_cast<int>(m.a));
        return;
    }
    defWindowProc(window_, m);
}

void Dialog::OnPaint() {
    PaintCycle paint = beginPaint(window_);
    endPaint(paint);
}

namespace {
WinApp*& theInstance() {
    static WinApp* app = nullptr;
    return app;
}
}  // namespace

WinApp::WinApp() { theInstance() = this; }

WinApp::~WinApp() {
    if (theInstance() == this) theInstance() = nullptr;
}

bool WinApp::InitInstance() { return true; }

void WinApp::SetRegistryKey(const char* key) { registryKey_ = key ? key : ""; }

WinApp* WinApp::instance() { return theInstance(); }

int WinApp::run() {
    WinApp* app = instance();
    if (!app) return 1;
    app->InitInstance();
    const int status = app->exitCode;
    SDL_Quit();
    return status;
}

void initCommonControls() {
    trace("initCommonControls");
    // A click on a window without the focus is a click for it, as on other desktops.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The program keeps a desktop compositor running while it is open.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
}

}  // namespace pelvanto::platform
