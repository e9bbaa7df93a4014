#pragma once
// The application and modal-dialog classes that the shell derives from: a modal dialog owns
// one platform window, runs its messages until the dialog ends and then destroys it.

#include "platform/window.h"

namespace pelvanto::platform {

class Dialog : public MessageSink {
public:
    explicit Dialog(WindowTemplate tmpl);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Makes the window, initialises it, shows it and handles its messages until EndDialog;
    // then destroys it. Returns EndDialog's result, or -1 when the window cannot be made.
    int DoModal();
    // The window's initialisation, before it is shown.
    virtual bool OnInitDialog();
    // Destroys the window; derived classes release what they hold on it first.
    virtual bool DestroyWindow();
    void EndDialog(int result);

    // Every message the window receives; the base gives each its default processing.
    virtual void windowProc(Message& message);
    // Default processing of the message being handled; nothing outside a handler.
    void Default();
    // The base paint handling: a paint cycle that validates the window and draws nothing.
    void OnPaint();

    // Delivers one message to windowProc with Default bound to it; nests safely.
    void receive(Message& message) override;

    Window& window() { return window_; }
    const Window& window() const { return window_; }
    bool ended() const { return ended_; }

private:
    Window window_;
    Message* current_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
};

// The one application object of the process.
class WinApp {
public:
    WinApp();
    virtual ~WinApp();
    WinApp(const WinApp&) = delete;
    WinApp& operator=(const WinApp&) = delete;

    // Runs the application; its result is ignored and the process ends after it.
    virtual bool InitInstance();
    // Names the key under which settings would be kept; this system keeps none.
    void SetRegistryKey(const char* key);

    Dialog* m_pMainWnd = nullptr;
    // The process exit status: 0 unless the application sets one.
    int exitCode = 0;

    // Runs the one application object: InitInstance, then the exit status.
    static int run();
    static WinApp* instance();

private:
    std::string registryKey_;
};

// Prepares the window system's common parts; nothing later relies on it.
void initCommonControls();

}  // namespace pelvanto::platform
