// The panel through its real widgets on the real main window: a click into a field, keys and
// text put into the window system's queue faster than frames are drawn, and what the world
// then runs with.

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <string_view>
#include <string>
#include <vector>

#include "tests/app/scripted_dialog.h"
#include "ui/panel_model.h"

namespace pelvanto {
namespace {

using platform::MessageType;

// The first field in view as last drawn: its constant and its centre in window pixels.
const char* fieldInView(const CMainDlg& d, int& x, int& y) {
    const auto& all = panelConstants();
    for (std::size_t i = 0; i < all.size() && i < d.panel.fieldBoxes.size(); ++i) {
        const ScreenBox& box = d.panel.fieldBoxes[i];
        if (!(box.right > box.left)) continue;
        x = static_cast<int>(std::lround((box.left + box.right) / 2));
        y = static_cast<int>(std::lround((box.top + box.bottom) / 2));
        return all[i].name;
    }
    return nullptr;
}

TEST_F(ShellTest, AValueTypedFasterThanFramesIsTakenAndEnterAndEscNeverEndTheProgramThen) {
    writeConstants("_cnt_pel 1 _cnt_nodes 3 _cnt_balls 1");
    ScriptedDlg dlg;
    int stage = 0;
    int timersInStage = 0;
    const char* typedInto = nullptr;
    double taken = -1;
    int clickAt[2] = {0, 0};
    auto next = [&](int to) {
        stage = to;
        timersInStage = 0;
    };
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        ++timersInStage;
        const std::uint32_t w = d.sdlId();
        if (stage == 0 && d.ticks == 2) {
            d.showPanel(true);
            next(1);
        } else if (stage == 1 && timersInStage == 2) {
            int x = 0;
            int y = 0;
            typedInto = fieldInView(d, x, y);
            ASSERT_NE(typedInto, nullptr) << "the panel shows no field";
            // The UI reads the pointer where the window system has it.
            SDL_WarpMouseInWindow(d.sdl(), x, y);
            clickAt[0] = x;
            clickAt[1] = y;
            next(2);
        } else if (stage == 2 && timersInStage == 3) {
            d.push(mouseButton(w, true, clickAt[0], clickAt[1]));
            d.push(mouseButton(w, false, clickAt[0], clickAt[1]));
        } else if (stage == 2 && timersInStage == 6) {
            // All between two frames: "123", two Backspaces, "4", Enter, each press as short as
            // it can be; a whole number, so that a field of any kind takes it.
            for (const char* c : {"1", "2", "3"}) d.push(textInput(w, c));
            for (int i = 0; i < 2; ++i) {
                d.push(keyDown(w, SDLK_BACKSPACE));
                d.push(keyUp(w, SDLK_BACKSPACE));
            }
            d.push(textInput(w, "4"));
            d.push(keyDown(w, SDLK_RETURN));
            d.push(keyUp(w, SDLK_RETURN));
            next(3);
        } else if (stage == 3 && timersInStage == 12) {
            constantValue(d.panel.pending, typedInto, taken);
            // The field has let go: Enter and Esc now reach the window, and are the panel's.
            d.push(keyDown(w, SDLK_RETURN));
            d.push(keyUp(w, SDLK_RETURN));
            d.push(keyDown(w, SDLK_ESCAPE));
            d.push(keyUp(w, SDLK_ESCAPE));
            next(4);
        } else if (stage == 4 && timersInStage == 6) {
            EXPECT_FALSE(d.ended());
            d.EndDialog(-3);
        }
    };
    EXPECT_EQ(dlg.DoModal(), -3) << "Enter or Esc ended the program with the panel shown";
    EXPECT_EQ(stage, 4);
    EXPECT_EQ(taken, 14) << "the value typed into " << (typedInto ? typedInto : "no field")
                         << " was not taken, or keys were lost on the way";
}

TEST_F(ShellTest, ThePanelOpensClearOfTheStartSquare) {
    writeConstants("_cnt_pel 1 _cnt_nodes 3 _cnt_balls 1");
    ScriptedDlg dlg;
    bool shotDue = false;
    std::vector<std::uint8_t> shot;
    std::vector<std::vector<std::uint8_t>> frames;
    int clientHeight = 0;
    // The frame the window presents, read from its back buffer just before the swap.
    platform::setTraceHook([&](std::string_view line) {
        if (line != "swapBuffers" || !shotDue) return;
        shotDue = false;
        const platform::Rect client = platform::clientRect(dlg.window());
        clientHeight = client.height();
        shot.assign(std::size_t(client.width()) * std::size_t(client.height()) * 4, 0);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, client.width(), client.height(), GL_RGBA, GL_UNSIGNED_BYTE, shot.data());
        frames.push_back(shot);
    });
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer || d.ticks != 2) return;
        d.paused = true;
        shotDue = true;
        d.OnPaint();
        shotDue = true;
        d.showPanel(true);
        d.EndDialog(-3);
    };
    dlg.DoModal();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_NE(frames[0], frames[1]) << "the panel did not show";
    // The square the bodies start in, 100 to 120 by 200 to 220 in box pixels, with a margin;
    // rows of the read-back run from the bottom, as box y does.
    const std::size_t width = frames[0].size() / 4 / std::size_t(clientHeight);
    for (std::size_t y = 190; y <= 230; ++y)
        for (std::size_t x = 90; x <= 130; ++x)
            for (std::size_t c = 0; c < 4; ++c)
                ASSERT_EQ(frames[0][(y * width + x) * 4 + c], frames[1][(y * width + x) * 4 + c])
                    << "the panel covers the start square at " << x << ", " << y;
}

}  // namespace
}  // namespace pelvanto
