// The pace keys and the timeline on the real main window: slow motion draws frames between
// the substeps of a tick and still reaches the very ticks a plain World steps to, a press in
// the middle of a slow tick waits for its end, fast forward runs several ticks a frame, and
// the timeline dragged to its start pauses on the very tick the run had there.

#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include "app/options.h"
#include "replay/replay_file.h"
#include "replay/state_file.h"
#include "replay/world_state.h"
#include "sim/quantities.h"
#include "tests/app/scripted_dialog.h"

namespace pelvanto {
namespace {

using platform::MessageType;

WorldState stateOf(const World& w) {
    WorldState s;
    captureWorldState(w, s);
    return s;
}

bool same(const WorldState& a, const WorldState& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(BodyState)) == 0;
}

// The World of the window's seed and constants after `ticks` plain steps.
WorldState plainRun(std::uint32_t seed, std::uint64_t ticks) {
    World w;
    w.build(seed);
    for (std::uint64_t t = 0; t < ticks; ++t) w.step();
    return stateOf(w);
}

class TimeControlsTest : public ShellTest {
protected:
    void TearDown() override {
        appOptions = AppOptions{};
        ShellTest::TearDown();
    }
};

TEST_F(TimeControlsTest, SlowMotionDrawsBetweenSubstepsAndReachesTheSameTicks) {
    writeConstants("_cnt_pel 1 _cnt_nodes 6 _cnt_balls 2");
    appOptions.seed = 5;
    ScriptedDlg dlg;
    int stage = 0;
    std::uint64_t slowFrom = 0;
    int framesInTick = 0;
    std::vector<int> framesPerTick;
    std::vector<WorldState> atTicks;
    WorldState lastFrame;
    bool everyFrameMoved = true;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 2) {
            for (int i = 0; i < 4; ++i) d.push(keyDown(d.sdlId(), SDLK_LEFTBRACKET));
            stage = 1;
        } else if (stage == 1 && d.paceLog2 == -3 && m.type == MessageType::Timer && d.substepsDone == 0) {
            slowFrom = d.tick;
            lastFrame = stateOf(d.world);
            stage = 2;
        } else if (stage == 2 && m.type == MessageType::Timer) {
            const WorldState now = stateOf(d.world);
            everyFrameMoved = everyFrameMoved && !same(now, lastFrame);
            lastFrame = now;
            ++framesInTick;
            if (d.substepsDone == 0) {
                framesPerTick.push_back(framesInTick);
                framesInTick = 0;
                atTicks.push_back(now);
            }
            if (framesPerTick.size() == 3) d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_EQ(framesPerTick.size(), 3u);
    // 30 substeps in shares of 4: eight frames a tick, each showing the bodies moved on.
    EXPECT_EQ(framesPerTick, (std::vector<int>{8, 8, 8}));
    EXPECT_TRUE(everyFrameMoved);
    for (std::size_t i = 0; i < atTicks.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(atTicks[i], plainRun(5, slowFrom + i + 1)));
    }
    EXPECT_EQ(dlg.paceLog2, -3) << "a fourth [ went below 1/8";
}

TEST_F(TimeControlsTest, APressInASlowTickActsAtItsEndAndFastForwardRunsEightTicksAFrame) {
    // One ball at rest on the floor, damped, and no gravity to speak of.
    writeConstants("_cnt_pel 0 _cnt_balls 1 _kV 5");
    appOptions.seed = 2;
    ScriptedDlg dlg;
    int stage = 0;
    std::uint64_t tickBefore = 0;
    std::uint64_t fastFrom = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        Body& ball = d.world.balls.at(0);
        const int h = platform::clientRect(d.window()).height();
        if (stage == 0 && m.type == MessageType::Timer && d.ticks == 2) {
            d.push(keyDown(d.sdlId(), SDLK_LEFTBRACKET));
            stage = 1;
        } else if (stage == 1 && m.type == MessageType::Timer && d.substepsDone > 0) {
            tickBefore = d.tick;
            d.push(mouseButton(d.sdlId(), true, static_cast<int>(ball.pos.x), h - static_cast<int>(ball.pos.y)));
            stage = 2;
        } else if (stage == 2 && m.type == MessageType::LButtonDown) {
            EXPECT_FALSE(ball.dragged) << "the press acted in the middle of a tick";
            stage = 3;
        } else if (stage == 3 && d.tick > tickBefore) {
            EXPECT_TRUE(ball.dragged) << "the press did not act at the tick's end";
            d.push(mouseButton(d.sdlId(), false, 0, 0));
            for (int i = 0; i < 4; ++i) d.push(keyDown(d.sdlId(), SDLK_RIGHTBRACKET));
            stage = 4;
        } else if (stage == 4 && d.paceLog2 == 3 && m.type == MessageType::Timer) {
            fastFrom = d.tick;
            stage = 5;
        } else if (stage == 5 && m.type == MessageType::Timer) {
            EXPECT_EQ(d.tick, fastFrom + 8) << "not eight ticks in one frame";
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_EQ(stage, 5);
    EXPECT_EQ(dlg.paceLog2, 3) << "a fourth ] went beyond 8";
}

TEST_F(TimeControlsTest, TheTimelineDraggedToItsStartPausesOnTheRunsTick) {
    writeConstants("_cnt_pel 1 _cnt_nodes 6 _cnt_balls 2");
    appOptions.seed = 8;
    ScriptedDlg dlg;
    int stage = 0;
    int timers = 0;
    int at[2] = {0, 0};
    std::uint64_t historyEnd = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        ++timers;
        if (stage == 0 && d.tick == 40) {
            d.showPanel(true);
            stage = 1;
            timers = 0;
        } else if (stage == 1 && timers == 2) {
            const ScreenBox& box = d.panel.timelineBox;
            ASSERT_GT(box.right, box.left) << "no timeline drawn";
            at[0] = static_cast<int>(std::lround(box.left + 1));
            at[1] = static_cast<int>(std::lround((box.top + box.bottom) / 2));
            SDL_WarpMouseInWindow(d.sdl(), at[0], at[1]);
            stage = 2;
            timers = 0;
        } else if (stage == 2 && timers == 2) {
            d.push(mouseButton(d.sdlId(), true, at[0], at[1]));
        } else if (stage == 2 && timers == 5) {
            // The release waits a frame, or the UI never sees the press.
            d.push(mouseButton(d.sdlId(), false, at[0], at[1]));
        } else if (stage == 2 && timers == 8) {
            historyEnd = d.history.last();
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    EXPECT_TRUE(dlg.paused) << "the timeline did not pause the world";
    EXPECT_LT(dlg.tick, 3u) << "the timeline's start did not show the history's first ticks";
    EXPECT_GE(historyEnd, 40u) << "the run's later ticks left the history";
    EXPECT_TRUE(same(stateOf(dlg.world), plainRun(8, dlg.tick)));
}

// Paused in a replay, back into it and resumed there: the replay takes its events up again
// from that tick (the press after it acts once more) and ends where a plain replay does.
TEST_F(TimeControlsTest, AReplayResumedFromAnEarlierTickTakesItsEventsUpAgain) {
    std::ofstream(folder / "run.replay") << "pelvanto-replay 1\nseed 6\n_cnt_pel 1\n_cnt_nodes 6\n_cnt_balls 2\n"
                                            "at 0 press 7 400 300\nat 25 release\nat 30 press 2 100 450\nend 50\n";
    appOptions.replayPath = (folder / "run.replay").string();
    ScriptedDlg dlg;
    int stage = 0;
    WorldState atEnd;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer && m.type != MessageType::KeyDown) return;
        if (stage == 0 && d.tick == 35) {
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            for (int i = 0; i < 10; ++i) d.push(keyDown(d.sdlId(), SDLK_LEFT));
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            stage = 1;
        } else if (stage == 1 && !d.paused && d.tick == 25) {
            stage = 2;
        } else if (stage == 2 && d.tick == 50) {
            atEnd = stateOf(d.world);
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_EQ(stage, 2) << "the window did not go back to tick 25 and on";
    std::string error;
    const auto run = readReplayFile((folder / "run.replay").string(), error);
    ASSERT_TRUE(run) << error;
    constants = run->constants;
    World plain;
    plain.build(run->seed);
    std::size_t next = applyEventsAt(plain, run->events, 0, 0);
    for (std::uint64_t t = 1; t <= run->endTick; ++t) {
        plain.step();
        next = applyEventsAt(plain, run->events, next, t);
    }
    EXPECT_TRUE(same(atEnd, stateOf(plain)));
}

// Opened on a saved moment with a body held, the window runs on to the ticks of the run it
// was saved from; F6 there saves pelvanto-SEED-TICK.state, and again with -1, never over it.
TEST_F(TimeControlsTest, OpenedOnASavedStateItRunsOnAsTheRunAndF6NamesTheTickShown) {
    writeConstants("_cnt_pel 3");  // not read: the state brings its own constants
    constants._cnt_pel = 1;
    constants._cnt_balls = 3;
    World original;
    original.build(4);
    applyReplayEvent(original, {0, ReplayEventKind::Press, 2, 500, 400});
    for (int t = 0; t < 30; ++t) original.step();
    std::ofstream(folder / "at30.state") << stateFileText(captureState(original, 4, constants, 30));
    const Constants saved = constants;
    constants = Constants{};
    appOptions.statePath = (folder / "at30.state").string();
    ScriptedDlg dlg;
    int stage = 0;
    WorldState at40;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (stage == 0 && m.type == MessageType::Timer && d.tick == 40) {
            at40 = stateOf(d.world);
            d.push(keyDown(d.sdlId(), SDLK_SPACE));
            d.push(keyDown(d.sdlId(), SDLK_F6));
            d.push(keyDown(d.sdlId(), SDLK_F6));
            stage = 1;
        } else if (stage == 1 && m.type == MessageType::KeyDown && std::filesystem::exists(folder / "pelvanto-4-40-1.state")) {
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    constants = saved;
    for (int t = 30; t < 40; ++t) original.step();
    EXPECT_TRUE(same(at40, stateOf(original)));
    std::string error;
    const auto f6 = readStateFile((folder / "pelvanto-4-40.state").string(), error);
    ASSERT_TRUE(f6) << error;
    EXPECT_EQ(f6->tick, 40u);
    EXPECT_TRUE(f6->held);
    EXPECT_EQ(stateFileText(*f6), stateFileText(captureState(original, 4, saved, 40)));
}

// A quit signal among the steps of a long jump back leaves the World between ticks: the
// program ends with the final state of the tick shown before the jump, and the recording
// ends at that tick too.
TEST_F(TimeControlsTest, AQuitSignalInTheMiddleOfAJumpLeavesTheTickShownBefore) {
    // The start square's burst makes the first ticks, which the jump steps again, slow.
    writeConstants("_cnt_pel 0 _cnt_balls 3000 _W 2000 _H 1500 _RB 6");
    appOptions.seed = 3;
    appOptions.finalStatePath = (folder / "final.txt").string();
    appOptions.recordPath = (folder / "run.replay").string();
    ScriptedDlg dlg;
    std::uint64_t shownBefore = 0;
    WorldState before;
    bool jumped = false;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (jumped || m.type != MessageType::Timer || d.tick < 60) return;
        d.togglePause();
        shownBefore = d.tick;
        before = stateOf(d.world);
        std::thread quit([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            stepsInterrupted = true;
        });
        d.goBack(50);
        quit.join();
        jumped = true;
        d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    stepsInterrupted = false;
    ASSERT_TRUE(jumped);
    EXPECT_EQ(dlg.tick, shownBefore);
    const std::string expected = (folder / "expected.txt").string();
    std::FILE* out = std::fopen(expected.c_str(), "w");
    ASSERT_NE(out, nullptr);
    writeWorldState(out, before);
    std::fclose(out);
    auto text = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(text(*appOptions.finalStatePath), text(expected));
    std::string error;
    const auto run = readReplayFile(*appOptions.recordPath, error);
    ASSERT_TRUE(run) << error;
    EXPECT_EQ(run->endTick, shownBefore);
}

// With the panel's physics section shown, slow motion counts the work substep by substep to
// the very sums a whole tick counts.
TEST_F(TimeControlsTest, SlowMotionCountsTheWorkAsAWholeTickDoes) {
    writeConstants("_cnt_pel 1 _cnt_nodes 6 _cnt_balls 2 _kV 0.5");
    appOptions.seed = 9;
    ScriptedDlg dlg;
    int stage = 0;
    std::uint64_t from = 0;
    WorkDone counted;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        if (stage == 0 && d.ticks == 2) {
            for (int i = 0; i < 2; ++i) d.push(keyDown(d.sdlId(), SDLK_LEFTBRACKET));
            stage = 1;
        } else if (stage == 1 && d.paceLog2 == -2 && d.substepsDone == 0) {
            from = d.tick;
            d.physics.shown = true;
            d.physics.work = WorkDone{};
            stage = 2;
        } else if (stage == 2 && d.tick == from + 3 && d.substepsDone == 0) {
            counted = d.physics.work;
            d.EndDialog(platform::commandOk);
        }
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    ASSERT_EQ(stage, 2);
    World plain;
    plain.build(9);
    for (std::uint64_t t = 0; t < from; ++t) plain.step();
    WorkDone whole;
    QuantityScratch scratch;
    for (int t = 0; t < 3; ++t) stepCountingWork(plain, whole, scratch);
    EXPECT_NE(whole.dissipated, 0);
    EXPECT_EQ(std::memcmp(&counted, &whole, sizeof whole), 0)
        << counted.dissipated << " " << whole.dissipated << ", " << counted.bending << " " << whole.bending;
}

}  // namespace
}  // namespace pelvanto
