// The main window for real: start-up order, ticks, size changes, commands, closing and the
// mouse, on the test display with events put into the window system's queue.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "render/gl_setup.h"
#include "tests/app/scripted_dialog.h"

namespace pelvanto {
namespace {

using platform::MessageType;

TEST_F(ShellTest, StartsInOrderAndReleasesGlBeforeTheWorld) {
    // One chain of 5 nodes and 2 balls make the 7 bodies that are expected below.
    writeConstants("_cnt_pel 1 _cnt_nodes 5 _cnt_balls 2");
    ScriptedDlg dlg;
    std::size_t bodiesAtGl = 0, bodiesAtTeardown = 0;
    bool readyAtTimer = false;
    std::vector<int> viewportAtTimer, outerAtTimer;
    // The samples are taken inside the hook because they must show the state at the moment of each
    // platform call; after DoModal has returned, the context and the window are gone. The hook
    // also has to store each line, since the order check at the end searches the stored calls.
    platform::setTraceHook([&](std::string_view line) {
        calls.emplace_back(line);
        if (line == "getDc") bodiesAtGl = dlg.world.bodies.size();
        if (line == "deleteContext") bodiesAtTeardown = dlg.world.bodies.size();
        // The line goes on with the timer's arguments, as in "setTimer 0 15", so only its start is
        // compared.
        if (line.rfind("setTimer", 0) == 0) {
            // The context is tested first: without one the && stops there and no glIsEnabled is
            // asked.
            readyAtTimer = dlg.glContext && circleList != 0 && glIsEnabled(GL_LINE_SMOOTH) &&
                           glIsEnabled(GL_POINT_SMOOTH) && glIsEnabled(GL_POLYGON_SMOOTH);
            viewportAtTimer = viewport();
            // The outer rectangle includes the window's frame, so it is not the client size that
            // later size changes bring. It is stored as x, y, width and height to match the
            // viewport.
            const platform::Rect outer = platform::windowRect(dlg.window());
            outerAtTimer = {0, 0, outer.width(), outer.height()};
        }
    });
    dlg.after = [](ScriptedDlg& d, platform::Message& m) {
        if (m.type == MessageType::Timer && d.ticks == 3) d.EndDialog(platform::commandOk);
    };
    EXPECT_EQ(dlg.DoModal(), 1);

    EXPECT_EQ(bodiesAtGl, 7u) << "constants read and the World built before GL";
    EXPECT_TRUE(readyAtTimer) << "context, circle list and smoothing before the timer";
    EXPECT_EQ(viewportAtTimer, outerAtTimer) << "projection on the outer size at start";
    EXPECT_EQ(bodiesAtTeardown, 7u) << "GL released while the World still exists";
    const std::vector<std::string> order = {"createWindow", "setIcon big",  "setIcon small",
                                            "getDc",        "createContext", "makeCurrent",
                                            "setTimer 0 15", "showWindow",   "hideWindow",
                                            "makeCurrent none", "deleteContext", "releaseDc",
                                            "destroyWindow"};
    // Each search starts where the last one ended, so the calls must come in the listed order,
    // while other calls may lie between them. A result below that position stops the test, as
    // later searches would start from a wrong place.
    int at = 0;
    for (const std::string& call : order) {
        SCOPED_TRACE(call);
        const int next = find(call, at);
        ASSERT_GE(next, at);
        at = next;
    }
    EXPECT_GT(find("swapBuffers"), find("showWindow")) << "nothing presented before the window shows";
}

TEST_F(ShellTest, EachTickStepsOnceThenPaintsOnce) {
    // A lone ball falling freely: one step of 30 substeps adds 30 _g _dt = 3 to its speed.
    writeConstants("_cnt_pel 0 _cnt_balls 1");
    ScriptedDlg dlg;
    int swapsBefore = 0;
    double speedBefore = 0;
    // The values are taken just before the timer message is handled and compared just after, so
    // the differences belong to that one message. Swaps made by other messages in between are not
    // counted.
    dlg.before = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        swapsBefore = count("swapBuffers");
        speedBefore = d.world.balls.at(0).vel.y;
    };
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        SCOPED_TRACE("tick " + std::to_string(d.ticks));
        EXPECT_EQ(count("swapBuffers") - swapsBefore, 1);
        // Box y runs upwards, so falling makes the speed more negative. The small tolerance is for
        // the rounding of 30 separate additions.
        EXPECT_NEAR(d.world.balls.at(0).vel.y - speedBefore, -3.0, 1e-9);
        if (d.ticks == 8) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.ticks, 8);
}

TEST_F(ShellTest, ResizingMinimisingAndRestoringSetTheProjection) {
    writeConstants("_cnt_pel 1 _cnt_balls 1");
    ScriptedDlg dlg;
    // Each stage waits for the message that confirms the step before it, since the window system
    // answers a size change in its own time. Messages that do not fit the current stage are passed
    // over.
    enum Stage { Resize, Minimise, Iconic, Restore, Done } stage = Resize;
    int iconicTicks = 0;
    int iconicSwaps = 0;
    int swapsAtRestore = -1;
    double yAtMinimise = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        const bool sized = m.type == MessageType::Size;
        switch (stage) {
            case Resize:
                if (m.type == MessageType::Timer && d.ticks == 2) SDL_SetWindowSize(d.sdl(), 900, 650);
                // Other sizes may be reported first; only the requested one moves the script on.
                if (sized && m.x == 900 && m.y == 650) {
                    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, 900, 650}));
                    platform::sendMessage(d.window(), {MessageType::SysCommand, platform::scMinimize});
                    stage = Minimise;
                }
                return;
            case Minimise:
                if (sized && m.a == platform::sizeMinimized) {
                    EXPECT_EQ(m.x, 0);
                    EXPECT_EQ(m.y, 0);
                    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, 0, 0}));
                    EXPECT_TRUE(platform::isIconic(d.window()));
                    // The height and the number of swaps at this moment are the baseline for the
                    // two checks after the dialog: the ball must have moved from here, and no swap
                    // may have been added.
                    yAtMinimise = d.world.balls.at(0).pos.y;
                    iconicSwaps = count("swapBuffers");
                    stage = Iconic;
                }
                return;
            case Iconic:
                // The && lets the counter grow on timer messages only, so four ticks pass while
                // minimised. That gives the four icon paints expected at the end.
                if (m.type == MessageType::Timer && ++iconicTicks == 4) {
                    // The swaps are counted before the restore is sent, because the restored
                    // window draws its scene again and would spoil the comparison.
                    swapsAtRestore = count("swapBuffers");
                    platform::sendMessage(d.window(), {MessageType::SysCommand, platform::scRestore});
                    stage = Restore;
                }
                return;
            case Restore:
                // A size of zero still belongs to the minimised window, so the script waits for a
                // real one, which must be the 900 by 650 from before.
                if (sized && m.x > 0) {
                    EXPECT_EQ(m.a, platform::sizeRestored);
                    EXPECT_EQ(viewport(), (std::vector<int>{0, 0, m.x, m.y}));
                    EXPECT_EQ(m.x, 900);
                    EXPECT_EQ(m.y, 650);
                    stage = Done;
                    d.EndDialog(platform::commandOk);
                }
                return;
            case Done:
                return;
        }
    };
    dlg.DoModal();
    // The test stops here if the script got stuck, because the values compared below are set along
    // the way; swapsAtRestore, for one, would still be -1.
    ASSERT_EQ(stage, Done) << "minimising needs a window manager on the display";
    EXPECT_NE(dlg.world.balls.at(0).pos.y, yAtMinimise) << "the World moves on while minimised";
    // Minimised, every tick's paint draws the icon centred in the 0 x 0 client area.
    EXPECT_GE(count("drawIcon -15 -15"), 4);
    EXPECT_EQ(swapsAtRestore, iconicSwaps) << "no scene drawn while minimised";
}

TEST_F(ShellTest, AWindowMadeHugeIsKeptToWhatTheGlCanDraw) {
    writeConstants("_cnt_pel 1 _cnt_balls 1");
    ScriptedDlg dlg;
    int widest = 0;
    int tallest = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        // The largest width and height over all size messages are kept, so one message above the
        // cap is enough to fail, whichever of the two requests caused it.
        if (m.type == MessageType::Size) {
            widest = std::max(widest, m.x);
            tallest = std::max(tallest, m.y);
        }
        if (m.type != MessageType::Timer) return;
        // Once through the window manager, once as a window system without one would.
        if (d.ticks == 2) SDL_SetWindowSize(d.sdl(), 32767, 32767);
        if (d.ticks == 10) {
            // In this SDL event data1 is the width and data2 the height. Pushing it by hand
            // reports 32767 by 300 without any window manager having had the chance to limit it.
            SDL_Event e = windowEvent(d.sdlId(), SDL_WINDOWEVENT_SIZE_CHANGED);
            e.window.data1 = 32767;
            e.window.data2 = 300;
            d.push(e);
        }
        if (d.ticks == 30) d.EndDialog(platform::commandOk);
    };
    dlg.DoModal();
    int capWidth = 0;
    int capHeight = 0;
    // sscanf returns 2 only for a line with this name and both numbers, and the first such line is
    // used. If there is none, both caps stay 0 and the checks for more than 0 fail.
    for (const std::string& call : calls)
        if (std::sscanf(call.c_str(), "setMaxClientSize %d %d", &capWidth, &capHeight) == 2) break;
    EXPECT_GT(capWidth, 0);
    EXPECT_LE(capWidth, 8192);
    EXPECT_GT(capHeight, 0);
    EXPECT_LE(capHeight, 8192);
    // Without this check the test would pass when no size message came at all, since a widest of 0
    // is below any cap.
    EXPECT_GT(widest, 0) << "the huge size brought a size change";
    EXPECT_LE(widest, capWidth);
    EXPECT_LE(tallest, capHeight);
}

TEST_F(ShellTest, AboutCommandIsSwallowedAndOtherMessagesAnswered) {
    writeConstants("_cnt_pel 0 _cnt_balls 1");
    ScriptedDlg dlg;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        if (m.type != MessageType::Timer) return;
        if (d.ticks == 1) {
            // Any identifier whose low four bits cleared give 16 is the About entry.
            for (unsigned id : {16u, 17u, 31u, 31u | 0x10000u}) {
                // Masked with 0xFFF0, 17 (0x11), 31 (0x1F) and 0x1001F all leave 0x10, which is
                // 16. None of them may end the dialog.
                SCOPED_TRACE("command " + std::to_string(id));
                platform::sendMessage(d.window(), {MessageType::SysCommand, id});
                EXPECT_FALSE(d.ended());
            }
            // 32 is the first number past the range 16 to 31 and so is not the About entry.
            platform::sendMessage(d.window(), {MessageType::SysCommand, 32});
            EXPECT_FALSE(d.ended()) << "an unknown command does nothing by default";
            // By the Win32 convention, 0 says that the handler did not erase the background.
            EXPECT_EQ(platform::sendMessage(d.window(), {MessageType::EraseBkgnd}), 0);
            EXPECT_EQ(platform::sendMessage(d.window(), {MessageType::QueryDragIcon}),
                      reinterpret_cast<std::intptr_t>(d.appIcon));
        }
        // Close waits for tick 3, so that two more ticks have to run after the commands sent at
        // tick 1; the tick count below checks that they did.
        if (d.ticks == 3) platform::sendMessage(d.window(), {MessageType::SysCommand, platform::scClose});
    };
    EXPECT_EQ(dlg.DoModal(), static_cast<int>(platform::commandCancel)) << "Close ends it as Cancel";
    EXPECT_EQ(dlg.ticks, 3) << "the simulation went on after About";
    EXPECT_NE(dlg.appIcon, nullptr);
}

TEST_F(ShellTest, CloseBoxEscEnterAndQuitEndTheDialog) {
    writeConstants("_cnt_pel 0 _cnt_balls 0");
    struct Row {
        const char* name;
        // The event is built by a function because the SDL id of the window it must name exists
        // only once the dialog is running. The quit request names no window and ignores the id.
        std::function<SDL_Event(std::uint32_t)> event;
        int result;
    };
    const Row rows[] = {
        {"close box", [](std::uint32_t w) { return windowEvent(w, SDL_WINDOWEVENT_CLOSE); }, 2},
        {"Esc", [](std::uint32_t w) { return keyDown(w, SDLK_ESCAPE); }, 2},
        {"Enter", [](std::uint32_t w) { return keyDown(w, SDLK_RETURN); }, 1},
        {"Enter on the keypad", [](std::uint32_t w) { return keyDown(w, SDLK_KP_ENTER); }, 1},
        {"quit request", [](std::uint32_t) { SDL_Event e{}; e.type = SDL_QUIT; return e; }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The calls are emptied for each row, because every dialog releases its own device context
        // and the count below expects exactly one.
        calls.clear();
        ScriptedDlg dlg;
        dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
            // A key with no meaning goes in one tick before the real event. If it ended the
            // dialog, the tick count would stop at 2 instead of 3.
            if (m.type == MessageType::Timer && d.ticks == 2) d.push(keyDown(d.sdlId(), SDLK_a));
            if (m.type == MessageType::Timer && d.ticks == 3) d.push(row.event(d.sdlId()));
        };
        EXPECT_EQ(dlg.DoModal(), row.result);
        EXPECT_EQ(dlg.ticks, 3) << "other keys do nothing";
        EXPECT_EQ(count("releaseDc"), 1);
        EXPECT_GT(find("destroyWindow"), find("releaseDc"));
    }
}

TEST_F(ShellTest, MouseDragsTheBodyUnderItAndLetsGoOnRelease) {
    writeConstants("_cnt_pel 0 _cnt_balls 1 _kV 1");
    ScriptedDlg dlg;
    // The pointer grab may bring real moves too; the script waits for its own.
    Body* held = nullptr;
    Vector3 targetInside, targetOutside, targetAtRelease;
    // These start at the values that fail, so a script that stops halfway cannot pass by default.
    bool draggedAfterRelease = true, capturedAfterRelease = true, missedAll = false;
    int stage = 0;
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        Body& ball = d.world.balls.at(0);
        const int h = platform::clientRect(d.window()).height();
        if (m.type == MessageType::Timer && d.ticks == 2 && stage == 0) {
            const int x = static_cast<int>(std::lround(ball.pos.x));
            // Window y runs down and box y runs up, so the ball's height is taken from the client
            // height. Rounding leaves the pointer within half a pixel of the centre on each axis,
            // well inside the pick radius.
            const int y = h - static_cast<int>(std::lround(ball.pos.y));
            d.push(mouseButton(d.sdlId(), true, x, y));
            d.push(mouseMotion(d.sdlId(), 300, 100));
            stage = 1;
        } else if (stage == 1 && m.type == MessageType::MouseMove && m.x == 300 && m.y == 100) {
            // The pointer is compared after DoModal with the address of the ball in the dialog's
            // world, which lives as long as dlg does.
            held = d.world.dragged;
            targetInside = ball.target;
            d.push(mouseMotion(d.sdlId(), -30, -40));
            stage = 2;
        } else if (stage == 2 && m.type == MessageType::MouseMove && m.x == -30 && m.y == -40) {
            targetOutside = ball.target;
            d.push(mouseButton(d.sdlId(), false, -30, -40));
            stage = 3;
        } else if (stage == 3 && m.type == MessageType::LButtonUp) {
            // The ball's own mark and the world's pointer must both be cleared; either one left
            // set counts as still dragging.
            draggedAfterRelease = ball.dragged || d.world.dragged;
            capturedAfterRelease = d.window().captured;
            // The target at the release is kept to show that the later press over nothing leaves
            // it exactly as it was.
            targetAtRelease = ball.target;
            // Now a press over nothing: nothing is picked, moves change nothing.
            d.push(mouseButton(d.sdlId(), true, 700, 50));
            d.push(mouseMotion(d.sdlId(), 710, 60));
            d.push(mouseButton(d.sdlId(), false, 710, 60));
            stage = 4;
        } else if (stage == 4 && m.type == MessageType::LButtonUp) {
            missedAll = !d.world.dragged && !ball.dragged && ball.target.x == targetAtRelease.x &&
                        ball.target.y == targetAtRelease.y;
            d.EndDialog(platform::commandOk);
        }
    };
    dlg.DoModal();
    // The handler's h is out of reach here, so the client height is written out. It gives targets
    // of 592 - 100 = 492 inside, and 592 - (-40) = 632 above the window.
    const int h = 592;
    EXPECT_EQ(held, &dlg.world.balls.at(0));
    EXPECT_EQ(targetInside.x, 300);
    EXPECT_EQ(targetInside.y, h - 100);
    EXPECT_EQ(targetOutside.x, -30) << "signed coordinates outside the window";
    EXPECT_EQ(targetOutside.y, h + 40);
    EXPECT_FALSE(draggedAfterRelease) << "a release outside the window ends the drag";
    EXPECT_FALSE(capturedAfterRelease);
    EXPECT_TRUE(missedAll);
    EXPECT_EQ(count("setCapture"), 2) << "every press captures, hit or miss";
    EXPECT_EQ(count("releaseCapture"), 3) << "every release, and the window's destruction";
}

TEST_F(ShellTest, APressBetweenTicksOfASmallWorldReachesTheVeryNextStep) {
    // Free fall alone adds exactly -3 to the speed in a tick; the pull of a drag 200 pixels up
    // changes that in the first tick after the press, not one tick later.
    writeConstants("_cnt_pel 0 _cnt_balls 1");
    ScriptedDlg dlg;
    double speedBefore = 0, change = 0;
    bool pressed = false;
    dlg.before = [&](ScriptedDlg& d, platform::Message& m) {
        // This is overwritten before every tick, so when the drag is first seen it holds the speed
        // from just before that very tick.
        if (m.type == MessageType::Timer) speedBefore = d.world.balls.at(0).vel.y;
    };
    dlg.after = [&](ScriptedDlg& d, platform::Message& m) {
        Body& ball = d.world.balls.at(0);
        const int h = platform::clientRect(d.window()).height();
        // The tick that queues the press goes through this branch and is not measured; the branch
        // below takes the first later tick that finds a body held.
        if (m.type == MessageType::Timer && d.ticks == 2 && !pressed) {
            const int x = static_cast<int>(std::lround(ball.pos.x));
            const int y = h - static_cast<int>(std::lround(ball.pos.y));
            d.push(mouseButton(d.sdlId(), true, x, y));
            // Window y runs down, so y - 200 puts the target 200 above the ball in box pixels and
            // the pull is upwards.
            d.push(mouseMotion(d.sdlId(), x, y - 200));
            pressed = true;
        } else if (m.type == MessageType::Timer && pressed && d.world.dragged) {
            change = ball.vel.y - speedBefore;
            d.EndDialog(platform::commandOk);
        }
    };
    dlg.DoModal();
    // A press that was taken only after the step would leave the change at -3. A drag that never
    // began leaves it at 0, which fails too.
    EXPECT_GT(change, 0) << "the first tick after the press fell freely";
}

TEST_F(ShellTest, HandlersBeforeTheWindowExistsAreHarmless) {
    // DoModal is never called, so there is neither a window nor a GL context, and each handler has
    // to return without using them.
    ScriptedDlg dlg;
    dlg.OnSize(platform::sizeRestored, 804, 592);
    dlg.OnMouseMove(0, {10, 10});
    dlg.OnLButtonUp(0, {10, 10});
    EXPECT_EQ(dlg.glContext, nullptr);
    EXPECT_EQ(dlg.world.dragged, nullptr);
}

TEST(TickStats, CountFromTheTickThatTheEnvironmentNames) {
    // Only "1" switches the statistics on; with "yes" the start tick is ignored, without a
    // warning. A start tick that is negative, empty, followed by letters or too large for 64 bits
    // falls back to 0 with a warning, and the statistics stay on.
    const struct {
        const char *stats, *from;
        bool enabled;
        std::uint64_t fromTick;
        bool warned;
    } cases[] = {
        {nullptr, nullptr, false, 0, false}, {"1", nullptr, true, 0, false}, {"yes", "5", false, 0, false},
        {"1", "300", true, 300, false},      {"1", "0", true, 0, false},     {"1", "-3", true, 0, true},
        {"1", "", true, 0, true},            {"1", "12x", true, 0, true},    {"1", "99999999999999999999", true, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stats ? c.stats : "unset") + " / " + (c.from ? c.from : "unset"));
        std::string warning;
        const TickStats s = TickStats::fromEnvironment(c.stats, c.from, warning);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.fromTick, c.fromTick);
        EXPECT_EQ(!warning.empty(), c.warned) << warning;
        if (c.warned) {
            // The warning must quote the refused value, so that an empty one can be seen as ''.
            EXPECT_NE(warning.find(std::string("'") + c.from + "'"), std::string::npos) << warning;
        }
    }

    std::string warning;
    TickStats s = TickStats::fromEnvironment("1", "3", warning);
    for (std::uint64_t tick = 0; tick <= 5; ++tick) {
        // Tick 0 gets a frame but no tick, as for a picture drawn before the first step.
        if (tick > 0) s.addTick(tick, 10.0 * double(tick), 0.001 * double(tick));
        s.addFrame(tick, 0.002 * double(tick));
    }
    // Ticks 3, 4 and 5 and the frames after them: a rate over the 20 s from tick 3 to tick 5.
    EXPECT_EQ(s.ticks, 3u);
    EXPECT_EQ(s.frames, 3u);
    // Tick n is stamped 10 n seconds and takes n milliseconds, so ticks 3 to 5 give 30 and 50
    // seconds and a step sum of 3 + 4 + 5 = 12 milliseconds. The longest of their frames is 2 x 5
    // = 10 milliseconds.
    EXPECT_DOUBLE_EQ(s.firstTick, 30.0);
    EXPECT_DOUBLE_EQ(s.lastTick, 50.0);
    EXPECT_DOUBLE_EQ(s.stepSeconds, 0.012);
    EXPECT_DOUBLE_EQ(s.maxFrameSeconds, 0.010);
}

}  // namespace
}  // namespace pelvanto
