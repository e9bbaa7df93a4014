// The main window with recorded runs: pelvanto-sim's offscreen picture of a state is the
// window's own frame of it, read back from the real window after a resize, bit for bit; and
// a replay keeps the mouse out until its end tick.

#include <GL/gl.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/options.h"
#include "app/run_tape.h"
#include "image/png_file.h"
#include "replay/replay_file.h"
#include "replay/world_state.h"
#include "tests/app/scripted_dialog.h"
#include "ui/panel_model.h"

namespace pelvanto {
namespace {

using platform::MessageType;

// The world's state as pelvanto-sim prints it.
std::string stateText(const World& world) {
    std::FILE* text = std::tmpfile();
    writeWorldState(text, world);
    std::rewind(text);
    std::string out;
    for (int c; (c = std::fgetc(text)) != EOF;) out += static_cast<char>(c);
    std::fclose(text);
    return out;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The options are process-wide; each test starts and ends with none.
class ReplayWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        appOptions = AppOptions{};
    }
    void TearDown() override {
        appOptions = AppOptions{};
        ShellTest::TearDown();
    }
};

TEST_F(ReplayWindowTest, RunnerPictureIsTheWindowsFrameAfterAResize) {
    writeConstants("_cnt_pel 2 _cnt_nodes 12 _cnt_balls 3");
    appOptions.seed = 11;
    ScriptedDlg dlg;
    int resizedAt = -1;
    int shotTicks = -1;
    bool shotDue = false;
    RgbaImage frame;
    // The frame the window presents, read from its back buffer just before the swap.
    platform::setTraceHook([&](std::string_view line) {
        if (line != "swapBuffers" || !shotDue) return;
        shotDue = false;
        const platform::Rect client = platform::clientRect(dlg.window());
        frame.width = client.width();
        frame.height = client.height();
        frame.pixels.resize(std::size_t(frame.width) * std::size_t(frame.height) * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, frame.width, frame.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.pixels.data());
        flipRows(frame);
    });
    dlg.before = [&](ScriptedDlg& d, platform::Message& m) {
        // A few frames after the resize: the frame of this tick's state.
        if (m.type == MessageType::Timer && resizedAt >= 0 && d.ticks == resizedAt + 3) {
            shotDue = true;
            shotTicks = d.ticks + 1;
        }
    };
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type == MessageType::Timer && d.ticks == 2) SDL_SetWindowSize(d.sdl(), 900, 650);
        if (m.type == MessageType::Size && m.x == 900 && m.y == 650) resizedAt = d.ticks;
        if (m.type == MessageType::Timer && d.ticks == shotTicks) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    ASSERT_GE(shotTicks, 0) << "the window never took the size 900 x 650";
    ASSERT_EQ(frame.width, 900);
    ASSERT_EQ(frame.height, 650);

    const std::string command = std::string(PELVANTO_SIM_PATH) + " --config consts.ini --seed 11 --ticks " +
                                std::to_string(shotTicks) + " --png sim.png --size 900x650 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    RgbaImage picture;
    std::string error;
    ASSERT_TRUE(readPng("sim.png", picture, error)) << error;
    ASSERT_EQ(picture.width, frame.width);
    ASSERT_EQ(picture.height, frame.height);
    std::size_t differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
        if (picture.pixels[i] == frame.pixels[i]) continue;
        if (differing++ == 0) first = i / 4;
    }
    EXPECT_EQ(differing, 0u) << "first at x " << first % 900 << ", y " << first / 900;
    if (differing) writePng((home / "window-frame.png").string(), frame, error);
    // Not a frame of one colour that any picture of that size would match: green balls show.
    bool green = false;
    for (std::size_t i = 0; i < frame.pixels.size(); i += 4)
        green = green || (frame.pixels[i] == 0 && frame.pixels[i + 1] == 255 && frame.pixels[i + 2] == 0);
    EXPECT_TRUE(green) << "no ball in the frame";
}

TEST_F(ReplayWindowTest, ReplayKeepsTheMouseOutUntilItsEndTick) {
    {
        std::ofstream("run.replay") << "pelvanto-replay 1\nseed 4\n_cnt_pel 0\n_cnt_balls 2\n"
                                       "at 0 press 1 400 300\nat 5 release\nend 8\n";
    }
    appOptions.replayPath = (folder / "run.replay").string();
    ScriptedDlg dlg;
    std::vector<const Body*> held;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        held.push_back(d.world.dragged);
        const int clientHeight = platform::clientRect(d.window()).height();
        const Body& ball = *d.world.bodies[0];
        const int x = static_cast<int>(ball.pos.x);
        const int y = clientHeight - static_cast<int>(ball.pos.y);
        // A press on ball 0 during the replay, and again after its end.
        if (d.ticks == 2 || d.ticks == 9) d.push(mouseButton(d.sdlId(), true, x, y));
        if (d.ticks == 3) d.push(mouseButton(d.sdlId(), false, x, y));
        if (d.ticks == 11) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    ASSERT_EQ(held.size(), 11u);
    const Body* ball1 = dlg.world.bodies[1];
    for (int t = 1; t <= 4; ++t) EXPECT_EQ(held[std::size_t(t - 1)], ball1) << "after tick " << t;
    for (int t = 5; t <= 9; ++t) EXPECT_EQ(held[std::size_t(t - 1)], nullptr) << "after tick " << t;
    EXPECT_EQ(held[9], dlg.world.bodies[0]) << "live after the end tick";
}

TEST_F(ReplayWindowTest, TheTitleShowsTheReplaysTickUntilItGoesLiveAndSaysSo) {
    {
        std::ofstream("run.replay") << "pelvanto-replay 1\nseed 4\n_cnt_pel 0\n_cnt_balls 2\nend 3\n";
    }
    appOptions.replayPath = "run.replay";
    ScriptedDlg dlg;
    std::vector<std::string> titles;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        titles.push_back(SDL_GetWindowTitle(d.sdl()));
        if (d.ticks == 4) d.EndDialog(platform::commandOk);
    };
    testing::internal::CaptureStderr();
    dlg.DoModal();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string caption = dlg.window().tmpl.caption;
    const std::vector<std::string> expected = {caption + " - replay, tick 1 of 3", caption + " - replay, tick 2 of 3",
                                               caption, caption};
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(said, "pelvanto: --replay run.replay has played its 3 ticks; the run goes on live\n");
}

// A replay file holds one world and one set of constants: a restart, or a constant changed
// live, ends the recording at the ticks done, and the file stays one that replays.
TEST_F(ReplayWindowTest, RestartOrLiveConstantEndsTheRecordingAtItsTick) {
    writeConstants("_cnt_pel 0 _cnt_balls 2");
    struct Case {
        const char* name;
        bool restart;  // R; otherwise a coefficient changed in the panel
    };
    for (const Case& c : {Case{"restart", true}, Case{"live constant", false}}) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / (std::string(c.restart ? "r" : "k") + ".replay")).string();
        appOptions = AppOptions{};
        appOptions.recordPath = path;
        ScriptedDlg dlg;
        dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
            if (m.type != MessageType::Timer) return;
            if (d.ticks == 3) {
                if (c.restart) d.push(keyDown(d.sdlId(), SDLK_r));
                else {
                    // As the panel does: the step thread reads the constants.
                    d.settleSteps();
                    ASSERT_TRUE(setPanelConstant(d.panel, constants, "_kV", 2));
                }
            }
            if (d.ticks == 6) d.EndDialog(platform::commandOk);
        };
        dlg.DoModal();
        std::string error;
        const auto recording = readReplayFile(path, error);
        ASSERT_TRUE(recording) << error;
        EXPECT_EQ(recording->endTick, 3u);
        EXPECT_EQ(recording->constants._kV, 0);
    }
}

// A quit signal ends the run between ticks: no tick starts after it, so the recording's end
// and the final state are those of the last whole tick, and pelvanto-sim gives the same state.
TEST_F(ReplayWindowTest, AQuitSignalStartsNoTickAndTheRecordingEndsAtTheLastWholeOne) {
    writeConstants("_cnt_pel 1 _cnt_nodes 5 _cnt_balls 2");
    appOptions.seed = 12;
    appOptions.recordPath = (folder / "q.replay").string();
    appOptions.finalStatePath = (folder / "q.state").string();
    ScriptedDlg dlg;
    int timersAfter = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        if (d.ticks == 3) stepsInterrupted = true;
        if (d.ticks > 3 && ++timersAfter == 3) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    stepsInterrupted = false;
    EXPECT_EQ(dlg.exitStatus, 0);
    EXPECT_EQ(dlg.tick, 3u);
    std::string error;
    const auto recording = readReplayFile(appOptions.recordPath->c_str(), error);
    ASSERT_TRUE(recording) << error;
    EXPECT_EQ(recording->endTick, 3u);
    World expected;
    expected.build(12);
    for (int t = 0; t < 3; ++t) expected.step();
    EXPECT_EQ(fileText(*appOptions.finalStatePath), stateText(expected));
}

// The window's mouse acts on its World at once, but a step already under way on the step
// thread started without it: what the event changed first reaches the step after, so it is
// written with the tick that step follows, or with the ticks done when the step is dropped.
TEST_F(ReplayWindowTest, EventsDuringAStepAreWrittenWithTheTickTheyFirstReach) {
    constants._cnt_pel = 0;
    constants._cnt_balls = 2;
    appOptions.recordPath = (folder / "under-way.replay").string();
    World world;
    world.build(4);
    RunTape tape;
    ASSERT_TRUE(tape.start(appOptions, world, 4));
    const auto press = [&] {
        const Vector3 at = world.balls[1].pos;
        tape.apply(world, ReplayEvent{0, ReplayEventKind::Press, 1, at.x, at.y});
    };
    const auto release = [&] { tape.apply(world, ReplayEvent{0, ReplayEventKind::Release}); };
    // Tick 1 steps with nothing held; a press during it is written at 1.
    tape.beforeStep(world);
    press();
    world.step();
    tape.afterStep(world);
    // Tick 2's step is dropped: the release during it is written at the ticks done, 1.
    tape.beforeStep(world);
    release();
    tape.dropStep();
    // Between steps, as without a step thread: at the ticks done.
    press();
    tape.beforeStep(world);
    world.step();
    tape.afterStep(world);
    // Under way at the end: written at the end tick.
    tape.beforeStep(world);
    release();
    ASSERT_TRUE(tape.end(world));

    std::string error;
    const auto recording = readReplayFile(*appOptions.recordPath, error);
    ASSERT_TRUE(recording) << error;
    EXPECT_EQ(recording->endTick, 2u);
    const std::vector<std::pair<std::uint64_t, ReplayEventKind>> want = {
        {1, ReplayEventKind::Press}, {1, ReplayEventKind::Release}, {1, ReplayEventKind::Press}, {2, ReplayEventKind::Release}};
    std::vector<std::pair<std::uint64_t, ReplayEventKind>> got;
    for (const ReplayEvent& e : recording->events)
        if (e.kind != ReplayEventKind::Move) got.emplace_back(e.tick, e.kind);
    EXPECT_EQ(got, want);
}

// A recording that cannot be written to the end is a failure of the run, not a success.
TEST_F(ReplayWindowTest, ARecordingWriteThatFailsMidRunEndsTheProgramWithStatus1) {
    writeConstants("_cnt_pel 0 _cnt_balls 1 _kV 5");
    appOptions.recordPath = (folder / "full.replay").string();
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ScriptedDlg dlg;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        if (d.ticks == 2) {
            // The file may grow no further: the press below cannot be written.
            rlimit full = before;
            full.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(*appOptions.recordPath));
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
            const Body& ball = d.world.balls.at(0);
            const int h = platform::clientRect(d.window()).height();
            d.push(mouseButton(d.sdlId(), true, static_cast<int>(ball.pos.x), h - static_cast<int>(ball.pos.y)));
        }
        if (d.ticks == 5) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(dlg.exitStatus, 1);
}

// Each ends the program before its first tick with status 2 and leaves the replay file whole.
TEST_F(ReplayWindowTest, BrokenReplayOrStateOrUnwritableRecordEndsTheProgramWithStatus2) {
    const std::string good = "pelvanto-replay 1\nseed 4\nat 0 release\nend 1\n";
    struct Case {
        const char* name;
        std::string replay;  // the text of run.replay, or empty for no --replay
        const char* record;  // --record, or null
        const char* state = nullptr;  // the text of run.state, "" for a folder, null for no --state
    };
    const Case cases[] = {
        {"unknown event", "pelvanto-replay 1\nseed 4\nat 0 jump\nend 1\n", nullptr},
        {"record into a missing folder", "", "no/such/folder/run.replay"},
        {"record over the replay", good, "./run.replay"},
        {"a state file cut short", "", nullptr, "pelvanto-state 1\nseed 4\ntick 3\nmouse none\nbodies 42\n0 1 2\n"},
        {"a state file that is a folder", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        appOptions = AppOptions{};
        if (!c.replay.empty()) {
            std::ofstream("run.replay") << c.replay;
            appOptions.replayPath = "run.replay";
        }
        if (c.record) appOptions.recordPath = c.record;
        if (c.state) {
            if (*c.state) std::ofstream("run.state") << c.state;
            else std::filesystem::create_directory("state.d");
            appOptions.statePath = *c.state ? "run.state" : "state.d";
        }
        ScriptedDlg dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.exitStatus, 2);
        EXPECT_EQ(dlg.ticks, 0);
        if (!c.replay.empty()) {
            std::ifstream in("run.replay");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.replay);
        }
    }
}

}  // namespace
}  // namespace pelvanto
