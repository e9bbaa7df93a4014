// The quit signals' handler: sets the step's interruption flag and hands the signal on to the
// handler found before it (SDL's, which queues the quit request), or to the default action.
// A single substep of a crowded world can itself take many seconds, so a watchdog gives the
// program a grace time to end by the ordinary way and otherwise ends it as the signal would
// have without any handler; the program keeps nothing that such an end would lose.

#include "app/quit_signals.h"

#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "sim/world.h"

namespace pelvanto {

namespace {

// SIGHUP, the terminal closed, ends the program as SIGTERM does.
constexpr int quitSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int quitSignalCount = sizeof quitSignals / sizeof quitSignals[0];
// Together with the ordinary end, within the second that a quit signal may take.
constexpr auto graceTime = std::chrono::milliseconds(600);

struct sigaction previous[quitSignalCount];
std::atomic<int> caught{0};
// Set once the program has left main: its own end is under way (a leak check may take a while).
std::atomic<bool> ending{false};
// Posted from the handler: sem_post is async-signal-safe, a condition variable is not.
sem_t signalled;

void onQuitSignal(int signal) {
    stepsInterrupted.store(true, std::memory_order_relaxed);
    int none = 0;
    if (caught.compare_exchange_strong(none, signal)) sem_post(&signalled);
    // SDL queues its quit request for SIGINT and SIGTERM only: a hangup is handed on as SIGTERM.
    const int handedOn = signal == SIGINT ? SIGINT : SIGTERM;
    const struct sigaction& before = previous[handedOn == SIGINT ? 0 : 1];
    // Only SDL's plain handler is expected here; the default action is the watchdog's.
    if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && !(before.sa_flags & SA_SIGINFO))
        before.sa_handler(handedOn);
}

void watchQuitSignals() {
    while (sem_wait(&signalled) != 0) {
    }
    std::this_thread::sleep_for(graceTime);
    if (ending.load()) return;
    // Still running: a step holds the main thread. End as the signal itself would have.
    const int signal = caught.load();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

}  // namespace

void interruptStepsOnQuitSignals() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    sem_init(&signalled, 0, 0);
    std::atexit([] { ending.store(true); });
    struct sigaction ours = {};
    ours.sa_handler = onQuitSignal;
    sigemptyset(&ours.sa_mask);
    for (int i = 0; i < quitSignalCount; ++i) {
        sigaction(quitSignals[i], nullptr, &previous[i]);
        // A signal ignored on entry (SIGINT of a background job, SIGHUP under nohup) stays ignored.
        if (previous[i].sa_handler != SIG_IGN) sigaction(quitSignals[i], &ours, nullptr);
    }
    std::thread(watchQuitSignals).detach();
}

}  // namespace pelvanto
