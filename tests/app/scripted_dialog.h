#pragma once
// The real main window on the test display, driven by a script that runs around each
// message, in a folder of its own with a given consts.ini.

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "config/constants.h"
#include "platform/window.h"

namespace pelvanto {

class ScriptedDlg : public CMainDlg {
public:
    // Run before and after the main window handles each message.
    std::function<void(ScriptedDlg&, platform::Message&)> before;
    std::function<void(ScriptedDlg&, platform::Message&)> after;
    std::vector<platform::MessageType> received;
    int ticks = 0;
    // A script that never ends the dialog fails instead of hanging.
    int maxTicks = 1000;

    void windowProc(platform::Message& m) override {
        received.push_back(m.type);
        if (before) before(*this, m);
        CMainDlg::windowProc(m);
        if (m.type == platform::MessageType::Timer) ++ticks;
        if (after) after(*this, m);
        if (ticks >= maxTicks && !ended()) {
            ADD_FAILURE() << "the script did not end the dialog within " << maxTicks << " ticks";
            EndDialog(-2);
        }
    }

    // Puts an SDL event for this window into the queue, as the window system would.
    void push(SDL_Event e) { SDL_PushEvent(&e); }
    std::uint32_t sdlId() const { return window().sdlId; }
    SDL_Window* sdl() { return window().sdl; }
};

class ShellTest : public ::testing::Test {
protected:
    std::filesystem::path home;
    std::filesystem::path folder;
    std::vector<std::string> calls;

    void SetUp() override {
        home = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "pelvanto-shell-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        std::filesystem::current_path(folder);
        platform::setTraceHook([this](std::string_view line) { calls.emplace_back(line); });
    }

    void TearDown() override {
        platform::setTraceHook(nullptr);
        std::filesystem::current_path(home);
        std::filesystem::remove_all(folder);
        constants = Constants{};
    }

    void writeConstants(const std::string& text) { std::ofstream(folder / "consts.ini") << text; }

    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call;
        return n;
    }
    // Position of the first call at or after `from`, or -1.
    int find(const std::string& call, int from = 0) const {
        for (int i = from; i < static_cast<int>(calls.size()); ++i)
            if (calls[i] == call) return i;
        return -1;
    }
};

// The GL viewport of the current context: x, y, width, height.
inline std::vector<int> viewport() {
    GLint v[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, v);
    return {v[0], v[1], v[2], v[3]};
}

inline SDL_Event mouseButton(std::uint32_t window, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event mouseMotion(std::uint32_t window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event keyDown(std::uint32_t window, SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    return e;
}

inline SDL_Event keyUp(std::uint32_t window, SDL_Keycode key) {
    SDL_Event e = keyDown(window, key);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    return e;
}

// Text typed into the window, as the keyboard's layout makes it; `text` is a few bytes at most.
inline SDL_Event textInput(std::uint32_t window, const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = window;
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

inline SDL_Event windowEvent(std::uint32_t window, SDL_WindowEventID event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window;
    e.window.event = event;
    return e;
}

}  // namespace pelvanto
