// Seeing the physics in the real main window: the drawing keys pressed as the window system
// delivers them change the presented frame and give it back as it was, P shows the panel's
// plots with the held body, and a world that blows up opens the panel with its notice.

#include <GL/gl.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "tests/app/scripted_dialog.h"

namespace pelvanto {
namespace {

using platform::MessageType;

// Each frame the window presents, read from its back buffer just before the swap.
class PhysicsWindowTest : public ShellTest {
protected:
    void TearDown() override {
        appOptions = AppOptions{};
        ShellTest::TearDown();
    }

    std::vector<std::vector<unsigned char>> frames;
    int width = 0, height = 0;

    void catchFrames(ScriptedDlg& dlg) {
        platform::setTraceHook([this, &dlg](std::string_view line) {
            if (line != "swapBuffers") return;
            const platform::Rect client = platform::clientRect(dlg.window());
            width = client.width();
            height = client.height();
            std::vector<unsigned char> f(std::size_t(width) * std::size_t(height) * 4);
            glReadBuffer(GL_BACK);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, f.data());
            frames.push_back(std::move(f));
        });
    }
};

TEST_F(PhysicsWindowTest, EachDrawingKeyChangesThePictureAndPressedAgainGivesItBack) {
    writeConstants("_cnt_pel 1 _cnt_nodes 8 _cnt_balls 3");
    const struct {
        const char* name;
        SDL_Keycode key;
    } keys[] = {{"V", SDLK_v}, {"F", SDLK_f}, {"T", SDLK_t}, {"D", SDLK_d}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.name);
        ScriptedDlg dlg;
        catchFrames(dlg);
        frames.clear();
        std::size_t plain = 0, on = 0, off = 0;
        int stage = 0;
        dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
            // Paused with a ball held in mid-air, so every frame shows the same state.
            if (stage == 0 && m.type == MessageType::Timer && d.ticks == 3) {
                Body& ball = d.world.balls.at(0);
                d.world.dragged = &ball;
                ball.dragged = true;
                ball.target = {400, 400, 0};
                stage = 1;
            } else if (stage == 1 && m.type == MessageType::Timer && d.ticks == 20) {
                d.paused = true;
                stage = 2;
            } else if (stage == 2 && m.type == MessageType::Timer && d.ticks == 23) {
                plain = frames.size() - 1;
                d.push(keyDown(d.sdlId(), k.key));
                stage = 3;
            } else if (stage == 3 && m.type == MessageType::Timer && d.ticks == 26) {
                on = frames.size() - 1;
                d.push(keyDown(d.sdlId(), k.key));
                stage = 4;
            } else if (stage == 4 && m.type == MessageType::Timer && d.ticks == 29) {
                off = frames.size() - 1;
                d.EndDialog(platform::commandOk);
            }
        };
        dlg.DoModal();
        ASSERT_EQ(stage, 4);
        ASSERT_LT(off, frames.size());
        EXPECT_NE(frames[plain], frames[on]) << "the key drew nothing";
        EXPECT_TRUE(frames[plain] == frames[off]) << "pressed again, the picture is not the plain one";
    }
}

TEST_F(PhysicsWindowTest, PShowsThePlotsAndTheHeldBodyAndCountsTheWork) {
    writeConstants("_cnt_pel 1 _cnt_nodes 8 _cnt_balls 3");
    ScriptedDlg dlg;
    int stage = 0;
    bool shownWithPanel = false;
    std::size_t energySamples = 0;
    std::string held;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 2) {
            Body& ball = d.world.balls.at(1);
            d.world.dragged = &ball;
            ball.dragged = true;
            ball.target = {500, 300, 0};
            d.push(keyDown(d.sdlId(), SDLK_p));
            stage = 1;
        } else if (stage == 1 && m.type == MessageType::KeyDown) {
            shownWithPanel = d.physics.shown && d.panelShown;
            stage = 2;
        } else if (stage == 2 && m.type == MessageType::Timer && d.ticks == 12) {
            energySamples = d.physics.history.kinetic.values.size();
            held = d.physics.view(d.world).held.name;
            d.push(keyDown(d.sdlId(), SDLK_F1));
            stage = 3;
        } else if (stage == 3 && m.type == MessageType::KeyDown) {
            EXPECT_FALSE(d.physics.shown) << "hidden with the panel, the section still counts";
            d.EndDialog(platform::commandOk);
        }
    };
    dlg.DoModal();
    EXPECT_TRUE(shownWithPanel);
    EXPECT_GE(energySamples, 8u);
    // The chain's 8 nodes come first: the second ball is body 9.
    EXPECT_EQ(held, "ball 2 (body 9)");
}

TEST_F(PhysicsWindowTest, AWorldThatBlowsUpOpensThePanelWithItsNotice) {
    // Far too deep in one another at the start: with seed 1, not finite after the first tick.
    writeConstants("_cnt_balls 200 _RB 25");
    appOptions.seed = 1;
    ScriptedDlg dlg;
    bool shown = false;
    std::string message;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type == MessageType::Timer && d.ticks == 3) {
            shown = d.panelShown;
            message = d.panel.message;
            d.EndDialog(platform::commandOk);
        }
    };
    dlg.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_NE(message.find("the world blew up at tick 1: "), std::string::npos) << message;
}

}  // namespace
}  // namespace pelvanto
