// The event loop's order of delivery and its timer, on a bare window.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace pelvanto {
namespace {

using platform::Message;
using platform::MessageType;

class Recorder : public platform::MessageSink {
public:
    platform::Window& window;
    std::vector<MessageType> log;
    std::vector<std::uint64_t> tickStarts;

    explicit Recorder(platform::Window& w) : window(w) {}

    void receive(Message& m) override {
        log.push_back(m.type);
        if (m.type != MessageType::Timer) return;
        // The loop's own clock reading for this tick.
        tickStarts.push_back(window.lastTickMs);
        const std::size_t tick = tickStarts.size();
        if (tick == 2) {
            // Events that arrive during a tick are all handled before the next one.
            for (int i = 0; i < 5; ++i) {
                SDL_Event e{};
                e.type = SDL_MOUSEMOTION;
                e.motion.windowID = window.sdlId;
                e.motion.x = i;
                SDL_PushEvent(&e);
            }
            platform::invalidate(window, false);
        }
        // A slow tick: the ticks it made late are not made up for.
        if (tick == 4) SDL_Delay(60);
        if (tick == 10) platform::endLoop(window);
    }
};

TEST(EventLoop, TicksOnlyWhenNothingWaitsAtTheMinimumPeriodWithoutCatchingUp) {
    platform::Window window;
    platform::WindowTemplate t;
    t.caption = "loop test";
    t.clientWidth = 64;
    t.clientHeight = 64;
    ASSERT_TRUE(platform::createWindow(window, t)) << platform::lastError();
    Recorder recorder(window);
    window.sink = &recorder;
    // A period of 0 is raised to the platform's minimum.
    platform::setTimer(window, 7, 0);
    EXPECT_EQ(window.timerPeriodMs, platform::minTimerPeriodMs);
    platform::runLoop(window);
    platform::destroyWindow(window);

    ASSERT_EQ(recorder.tickStarts.size(), 10u);
    for (std::size_t i = 1; i < recorder.tickStarts.size(); ++i) {
        SCOPED_TRACE("tick " + std::to_string(i + 1));
        EXPECT_GE(recorder.tickStarts[i] - recorder.tickStarts[i - 1], platform::minTimerPeriodMs);
    }
    // After tick 2: the five moves, then the repaint, then tick 3.
    std::vector<MessageType> afterSecond;
    int timers = 0;
    for (MessageType type : recorder.log) {
        if (type == MessageType::Timer) ++timers;
        if (timers == 2 && type != MessageType::Timer) afterSecond.push_back(type);
    }
    std::vector<MessageType> expected(5, MessageType::MouseMove);
    expected.push_back(MessageType::Paint);
    EXPECT_EQ(afterSecond, expected);
}

}  // namespace
}  // namespace pelvanto
