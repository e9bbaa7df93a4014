// The sandbox's keys and its Save on the real main window, with key events put into the
// window system's queue: pause with a live drag, single ticks, restarts, F5, a Save that
// the headless runner reads back to the same values, and the view fitted to the window.

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "app/options.h"
#include "config/example_worlds.h"
#include "render/scene.h"
#include "tests/app/scripted_dialog.h"
#include "ui/panel_model.h"

namespace pelvanto {
namespace {

using platform::MessageType;

// Takes the event by value, so the caller's event stays unshifted and the changed copy is
// returned. It turns the plain R press of keyDown into Shift+R.
SDL_Event shifted(SDL_Event e) {
    e.key.keysym.mod = KMOD_LSHIFT;
    return e;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The scripts below test this in their after hook, when the dialog has already acted on the key,
// so a match means the key's effect can be checked at once.
bool isKey(const platform::Message& m, unsigned key) { return m.type == MessageType::KeyDown && m.key.key == key; }

// Every body's place, exactly.
std::vector<double> places(const World& w) {
    // x and y go in pairs in the order of the world's bodies. Two results are equal only with the
    // same number of bodies and the same doubles, with no tolerance, so a single small step shows
    // up.
    std::vector<double> out;
    for (const Body* b : w.bodies) {
        out.push_back(b->pos.x);
        out.push_back(b->pos.y);
    }
    return out;
}

class SandboxTest : public ShellTest {
protected:
    void TearDown() override {
        // The options are process-wide: a seed, config path or world name set by one test would
        // otherwise reach the next.
        appOptions = AppOptions{};
        ShellTest::TearDown();
    }
};

// The hook is a script in stages. Each branch waits for the message that proves the last input was
// handled, checks its effect, queues the next input and moves the stage on. The else-if chain lets
// one message advance at most one stage.
TEST_F(SandboxTest, PausedNoStepRunsTheDragStillMovesTheTargetAndNStepsOnce) {
    // One ball held still by damping and no gravity: only a step can move it.
    writeConstants("_cnt_pel 0 _cnt_balls 1 _g 1 _kV 1");
    ScriptedDlg dlg;
    int stage = 0;
    std::uint64_t tickAtPause = 0;
    std::vector<double> atPause;
    int pausedTimers = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        Body& ball = d.world.balls.at(0);
        // Window rows count down from the top and the world's y counts up from the bottom, so
        // every crossing between them is h minus the value.
        const int h = platform::clientRect(d.window()).height();
        // Two counters are in play: ticks counts timer messages and goes on while paused, tick
        // counts the steps of the world.
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 2) {
            // This only queues the key. The pause begins when the loop delivers it, which is why
            // the state at the pause is recorded in the next stage and not here.
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            stage = 1;
        } else if (stage == 1 && isKey(m, platform::keySpace)) {
            EXPECT_TRUE(d.paused);
            tickAtPause = d.tick;
            atPause = places(d.world);
            // The press lands on the ball's own place, cut to whole pixels, and the motion queued
            // behind it moves the target of a ball already held.
            d.push(mouseButton(d.sdlId(), true, static_cast<int>(ball.pos.x), h - static_cast<int>(ball.pos.y)));
            d.push(mouseMotion(d.sdlId(), 300, 100));
            // Matching the exact point keeps any other mouse move from being taken for the queued
            // one.
            stage = 2;
        } else if (stage == 2 && m.type == MessageType::MouseMove && m.x == 300 && m.y == 100) {
            EXPECT_TRUE(ball.dragged);
            EXPECT_EQ(ball.target.x, 300);
            EXPECT_EQ(ball.target.y, h - 100);
            // The counter stands last in the condition, so short-circuiting counts only timers
            // that arrive in this stage. Four of them pass with the ball held and its target
            // elsewhere, so a step that ran would show.
            stage = 3;
        } else if (stage == 3 && m.type == MessageType::Timer && ++pausedTimers == 4) {
            EXPECT_EQ(d.tick, tickAtPause) << "a tick ran while paused";
            EXPECT_EQ(places(d.world), atPause) << "a body moved while paused";
            d.push(keyDown(d.sdlId(), SDLK_n));
            stage = 4;
        } else if (stage == 4 && isKey(m, platform::keyOf('n'))) {
            // The step is done inside the key's own handling: the count is already one higher
            // before any further timer arrives.
            EXPECT_EQ(d.tick, tickAtPause + 1);
            EXPECT_NE(places(d.world), atPause) << "N did not step";
            // The place after the single step becomes the new reference, and the counter starts
            // again from 0 for the next wait.
            atPause = places(d.world);
            pausedTimers = 0;
            stage = 5;
        } else if (stage == 5 && m.type == MessageType::Timer && ++pausedTimers == 3) {
            EXPECT_EQ(places(d.world), atPause) << "the world went on after one N";
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            stage = 6;
        } else if (stage == 6 && m.type == MessageType::Timer) {
            // One tick came from N and one from this first timer after Space. Waiting events are
            // delivered before a timer, so the resuming key is handled by now.
            EXPECT_EQ(d.tick, tickAtPause + 2) << "Space did not resume";
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    // The checks sit inside the stages, so a dialog that closed early would skip them silently.
    // The final stage proves the script ran to its end.
    EXPECT_EQ(stage, 6);
}

// Frames are counted as swapBuffers entries in the call log, over stretches of ten timers: paused
// with no panel, just after panel input, and with the panel left alone.
TEST_F(SandboxTest, PausedTheWindowDrawsOnlyWhatThePanelsInputChanged) {
    writeConstants("_cnt_pel 1 _cnt_nodes 3 _cnt_balls 1");
    ScriptedDlg dlg;
    int stage = 0;
    int timers = 0;
    std::size_t from = 0;
    // Counts only from the index in from, so moving that mark to the end of the log starts a new
    // count without clearing the log.
    auto framesSince = [&] {
        int n = 0;
        for (std::size_t i = from; i < calls.size(); ++i) n += calls[i] == "swapBuffers";
        return n;
    };
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        ++timers;
        if (stage == 0 && d.ticks == 2) {
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            stage = 1;
            timers = 0;
        } else if (stage == 1 && timers == 2) {
            ASSERT_TRUE(d.paused);
            // The mark is set two timers after the key was queued, so frames drawn up to the pause
            // are not counted against it.
            from = calls.size();
            stage = 2;
            timers = 0;
        } else if (stage == 2 && timers == 10) {
            EXPECT_EQ(framesSince(), 0) << "a frame was drawn while paused with nothing to show";
            d.showPanel(true);
            from = calls.size();
            // Moving the pointer through SDL gives the window a real motion event over the panel,
            // instead of a call to a handler.
            SDL_WarpMouseInWindow(d.sdl(), 30, 30);
            stage = 3;
            timers = 0;
        } else if (stage == 3 && timers == 10) {
            EXPECT_GT(framesSince(), 0) << "the pointer moved over the panel and no frame showed it";
            // A panel redrawn on every timer would give about ten frames here. The bound of 6
            // leaves room for a few frames after the input and still catches that.
            EXPECT_LT(framesSince(), 6) << "the panel kept drawing after its input";
            from = calls.size();
            stage = 4;
            timers = 0;
        } else if (stage == 4 && timers == 10) {
            EXPECT_EQ(framesSince(), 0) << "the paused panel kept drawing with no input";
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(stage, 4);
}

TEST_F(SandboxTest, RestartBuildsTheSeedsFirstWorldWithTheWaitingConstants) {
    writeConstants("_cnt_pel 1 _cnt_nodes 4 _cnt_balls 2");
    appOptions.seed = 99;
    ScriptedDlg dlg;
    int stage = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 3) {
            // As the panel does: the step thread reads the constants.
            d.settleSteps();
            ASSERT_TRUE(setPanelConstant(d.panel, constants, "_cnt_balls", 5));
            // 4 nodes and 2 balls. The waiting value of 5 balls would make it 9.
            EXPECT_EQ(d.world.bodies.size(), 6u) << "a size fixed at build took effect before the restart";
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            // Queued behind Space, so the world is already paused when R is handled.
            d.push(keyDown(d.sdlId(), SDLK_r));
            stage = 1;
        } else if (stage == 1 && isKey(m, platform::keyOf('r'))) {
            EXPECT_TRUE(d.paused) << "a paused world stays paused";
            EXPECT_EQ(d.tick, 0u);
            EXPECT_EQ(d.seed, 99u);
            World fresh;
            // The build uses the constants now in force. After the restart these include the 5
            // balls, hence 4 + 5 = 9 bodies, and the same seed must then give the same places
            // exactly.
            fresh.build(99);
            EXPECT_EQ(fresh.bodies.size(), 9u);
            EXPECT_EQ(places(d.world), places(fresh));
            d.push(shifted(keyDown(d.sdlId(), SDLK_r)));
            stage = 2;
        } else if (stage == 2 && isKey(m, platform::keyOf('r'))) {
            EXPECT_NE(d.seed, 99u) << "Shift+R kept the seed";
            World fresh;
            // The new seed is not known beforehand, so the test takes it from the dialog and
            // checks that it alone rebuilds the same world.
            fresh.build(d.seed);
            EXPECT_EQ(places(d.world), places(fresh));
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(stage, 2);
}

// Three reloads in a row: a good file, one that reads but asks for too much, and a missing one.
// After the last two, the body count and _kV must still be those of the first.
TEST_F(SandboxTest, F5ReadsTheFileAgainAndAnUnusableFileChangesNothing) {
    writeConstants("_cnt_pel 0 _cnt_balls 2");
    ScriptedDlg dlg;
    int stage = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 2) {
            writeConstants("_cnt_pel 0 _cnt_balls 3 _kV 0.25");
            d.push(keyDown(d.sdlId(), SDLK_F5));
            stage = 1;
        } else if (stage == 1 && isKey(m, platform::keyF5)) {
            EXPECT_EQ(d.world.bodies.size(), 3u);
            EXPECT_EQ(constants._kV, 0.25);
            EXPECT_EQ(d.tick, 0u);
            // Too many bodies: refused as at start, the world goes on.
            writeConstants("_cnt_pel 2000000 _cnt_nodes 1000 _kV 7");
            d.push(keyDown(d.sdlId(), SDLK_F5));
            stage = 2;
        } else if (stage == 2 && isKey(m, platform::keyF5)) {
            EXPECT_NE(d.panel.message.find("no world is built"), std::string::npos) << d.panel.message;
            EXPECT_EQ(d.world.bodies.size(), 3u);
            // The refused file held _kV 7. Seeing 0.25 shows that none of its values were taken
            // over before the refusal.
            EXPECT_EQ(constants._kV, 0.25);
            std::filesystem::remove(folder / "consts.ini");
            d.push(keyDown(d.sdlId(), SDLK_F5));
            stage = 3;
        } else if (stage == 3 && isKey(m, platform::keyF5)) {
            EXPECT_NE(d.panel.message.find("cannot read consts.ini"), std::string::npos) << d.panel.message;
            EXPECT_EQ(d.world.bodies.size(), 3u);
            EXPECT_EQ(constants._kV, 0.25);
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(stage, 3);
}

TEST_F(SandboxTest, SaveWritesWhatTheRunnerReadsBackAsTheConstantsInForce) {
    writeConstants("_cnt_pel 1 _cnt_nodes 3 _kV2 0.3 _R0 12.5");
    std::filesystem::create_directory(folder / "sub");
    std::ofstream(folder / "sub" / "mine.ini") << "_cnt_balls 1 _kG 33";
    appOptions.configPath = "sub/mine.ini";
    ScriptedDlg dlg;
    std::string inForce;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer || d.ticks != 2) return;
        d.settleSteps();
        // 0.1 + 0.2 is not the double nearest 0.3, and 1/3 has no finite decimal form, so a Save
        // that rounded to a few digits would read back as other values.
        ASSERT_TRUE(setPanelConstant(d.panel, constants, "_kV", 0.1 + 0.2));
        ASSERT_TRUE(setPanelConstant(d.panel, constants, "_g", 1.0 / 3.0));
        // Waits for a restart, so it is not in force and stays out of the file.
        ASSERT_TRUE(setPanelConstant(d.panel, constants, "_cnt_balls", 4));
        d.saveConstants();
        // Builds the text expected from the runner, one line of name and value per key in table
        // order. _cnt_balls appears with its old value, since the 4 is still waiting.
        for (const ConstantKey& key : constantKeys())
            inForce += std::string(key.name) + " " + formatConstant(constants, key) + "\n";
        d.EndDialog(platform::commandOk);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(dlg.panel.message, "saved to sub/mine.ini; left out, as they wait for Restart: _cnt_balls 4");
    const std::string command = std::string(PELVANTO_SIM_PATH) + " --config sub/mine.ini --constants";
    // The smart pointer calls pclose on every way out, also when an assertion leaves the test
    // early.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sim(popen(command.c_str(), "r"), pclose);
    ASSERT_TRUE(sim);
    std::string printed;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), sim.get())) printed += buffer;
    EXPECT_EQ(printed, inForce);
    // The one entry allowed is mine.ini itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder / "sub"), std::filesystem::directory_iterator()), 1)
        << "a temporary file was left";
}

TEST_F(SandboxTest, AnExampleWorldRunsAsReadAndSaveNeverWritesIt) {
    std::string error;
    const auto rings = findExampleWorld("rings", error);
    const auto chains = findExampleWorld("chains", error);
    ASSERT_TRUE(rings && chains) << error;
    // Taken before the dialog runs, to compare with the file after the Save.
    const std::string ringsText = fileText(rings->path);
    appOptions.worldName = "rings";
    appOptions.configPath = rings->path;
    ScriptedDlg dlg;
    std::size_t ringBodies = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer || d.ticks != 2) return;
        ringBodies = d.world.bodies.size();
        d.settleSteps();
        ASSERT_TRUE(setPanelConstant(d.panel, constants, "_kV", 0.25));
        // The constants came from the example's file, yet this Save must land in consts.ini in the
        // test's folder, which is read back at the end.
        d.saveConstants();
        d.openExampleWorld(chains->path);
        d.EndDialog(platform::commandOk);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    // 6 rings of 24 nodes and 3 balls: 147 bodies. The chains below are 50 of 20 with 10 balls:
    // 1010.
    EXPECT_EQ(ringBodies, 6u * 24 + 3);
    EXPECT_EQ(dlg.world.bodies.size(), 50u * 20 + 10) << "the world chosen from the list is not running";
    EXPECT_EQ(fileText(rings->path), ringsText) << "Save wrote into the example world";
    Constants saved;
    ASSERT_EQ(readConstantsFile((folder / "consts.ini").string(), saved).outcome, ConstantsLoad::Read);
    EXPECT_EQ(saved._kV, 0.25);
    // Only _kV was changed by hand. The 6 comes from the example, so the Save wrote its values
    // too.
    EXPECT_EQ(saved._cnt_pel, 6);
}

TEST_F(SandboxTest, TheWheelZoomsAboutThePointerTheRightButtonPansAndABodyIsTakenWhereItShows) {
    // One ball held still by damping and no gravity.
    writeConstants("_cnt_pel 0 _cnt_balls 1 _g 0 _kV 1");
    ScriptedDlg dlg;
    bool checked = false;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer || d.ticks != 2) return;
        d.paused = true;
        const int h = platform::clientRect(d.window()).height();
        const Body& ball = d.world.balls.at(0);
        // Where a box point shows in the window's own pixels, rows from the top.
        auto shown = [&](double x, double y) {
            // The inverse of boxPoint: scale, then shift, then flip the rows. It reads the view's
            // fields at each call, so it follows the zoom and the pan.
            return Point{static_cast<int>(std::lround(x * d.viewScale + d.shiftX)),
                         h - static_cast<int>(std::lround(y * d.viewScale + d.shiftY))};
        };
        // Off the ball's centre, so that a zoom about the ball instead of the pointer would be
        // noticed.
        const Point pointer = shown(ball.pos.x + 40, ball.pos.y + 30);
        const Vector3 before = boxPoint(h, pointer, d.viewScale, d.shiftX, d.shiftY);
        d.OnMouseWheel(0, pointer, 3);
        // Three notches at a factor of 1.25 each, about 1.95.
        EXPECT_DOUBLE_EQ(d.zoom, 1.25 * 1.25 * 1.25);
        const Vector3 after = boxPoint(h, pointer, d.viewScale, d.shiftX, d.shiftY);
        EXPECT_NEAR(after.x, before.x, 1e-9) << "the point under the pointer moved";
        EXPECT_NEAR(after.y, before.y, 1e-9);
        // The right button drags the view 50 pixels right and 20 up.
        const double shiftX = d.shiftX, shiftY = d.shiftY;
        // The handlers are called directly, not through the queue, so each effect can be checked
        // on the next line within this one message.
        d.OnRButtonDown(0, Point{400, 300});
        d.OnMouseMove(platform::mkRButton, Point{450, 280});
        d.OnRButtonUp(0, Point{450, 280});
        EXPECT_EQ(d.shiftX, shiftX + 50);
        // The pointer went from row 300 to row 280. The shift counts upward, so 20 rows less is 20
        // more.
        EXPECT_EQ(d.shiftY, shiftY + 20);
        // The ball's disk is drawn where the view puts it, and a press there takes it.
        const Point at = shown(ball.pos.x, ball.pos.y);
        drawWorld(d.world);
        std::uint8_t pixel[4] = {};
        glReadBuffer(GL_BACK);
        // OpenGL counts rows from the bottom, starting at 0, so row at.y from the top is h - 1 -
        // at.y. The frame was drawn but not swapped, hence the read from the back buffer.
        glReadPixels(at.x, h - 1 - at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_GT(pixel[1], 200) << "no ball at " << at.x << ", " << at.y;
        EXPECT_LT(pixel[0], 60);
        d.OnLButtonDown(platform::mkLButton, at);
        EXPECT_EQ(d.world.dragged, &ball) << "the ball is not taken where it shows";
        d.OnLButtonUp(0, at);
        // Home: the plain view.
        d.OnKeyDown(platform::KeyEvent{platform::keyHome, 0, false});
        EXPECT_EQ(d.zoom, 1);
        EXPECT_EQ(d.viewScale, 1);
        EXPECT_EQ(d.shiftX, 0);
        EXPECT_EQ(d.shiftY, 0);
        checked = true;
        d.EndDialog(platform::commandOk);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(checked);
}

TEST_F(SandboxTest, AFittedBoxIsScaledDownWithItsAspectAndTheMouseFollowsTheScale) {
    // A square box larger than the window: it fits by the window's height.
    writeConstants("_W 1000 _H 1000 _cnt_pel 0 _cnt_balls 1 _g 0 _kV 1");
    ScriptedDlg dlg;
    double scale = 0;
    int wallColumn = -1;
    bool picked = false;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer || d.ticks != 2) return;
        const platform::Rect client = platform::clientRect(d.window());
        d.panel.fitBox = true;
        // The scale is worked out here, so the fit must be switched on before this call and
        // viewScale read after it.
        d.applyProjection(client.width(), client.height());
        scale = d.viewScale;
        drawWorld(d.world);
        // The right wall, yellow, along the middle row of the frame.
        std::vector<std::uint8_t> row(static_cast<std::size_t>(client.width()) * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, client.height() / 2, client.width(), 1, GL_RGBA, GL_UNSIGNED_BYTE, row.data());
        // Scans from the right edge and stops at the first yellow pixel, which gives the wall's
        // outermost column. With no yellow in the row the value stays -1 and the check below
        // fails.
        for (int x = client.width() - 1; x >= 0 && wallColumn < 0; --x)
            if (row[4 * x] > 200 && row[4 * x + 1] > 200 && row[4 * x + 2] < 60) wallColumn = x;
        // A press where the ball shows, in window pixels, picks it.
        const Body& ball = d.world.balls.at(0);
        // No shift is added: the fitted box keeps its lower left corner at the window's. At a
        // scale of 0.592 a ball at x = 500 shows at column 296, and a press there must be scaled
        // back to find it.
        const Point at{static_cast<int>(std::lround(ball.pos.x * scale)),
                       client.height() - static_cast<int>(std::lround(ball.pos.y * scale))};
        d.OnLButtonDown(platform::mkLButton, at);
        picked = d.world.dragged == &ball;
        d.OnLButtonUp(0, at);
        d.EndDialog(platform::commandOk);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    // The height is the tighter side: 592 rows for a box 1000 high. The same factor applies to x,
    // so the wall at 1000 is expected at column 592, give or take 2 pixels.
    EXPECT_DOUBLE_EQ(scale, 592.0 / 1000.0);
    EXPECT_NEAR(wallColumn, 592, 2) << "the wall at x = _W is not drawn at _W times the scale";
    EXPECT_TRUE(picked);
}

}  // namespace
}  // namespace pelvanto
