// The step thread: one tick at a time of the window's copy of the World, handed over under a
// mutex, so that each side sees the other's writes to the copy whole.

#include "app/step_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/sandbox.h"
#include "sim/step_phases.h"

namespace pelvanto {

// On the settled 10,000 balls under Xvfb, 15 cores: 36 ticks a second with Mesa's default of one
// thread a core (a 12.3 ms step beside a 26.4 ms frame), 45 with 7 (5.9 ms and 22.0 ms).
void shareCoresWithRasterizer() {
    const std::string threads = std::to_string(std::max(1, availableCores() / 2));
    setenv("LP_NUM_THREADS", threads.c_str(), 0);
}

struct StepThread::Shared {
    World ahead;
    // The work counted so far, when the tick counts it, and the buffers the count uses.
    bool countsWork = false;
    WorkDone work;
    QuantityScratch scratch;
    std::mutex mutex;
    std::condition_variable changed;
    // Under `mutex`: a tick asked for and not yet ended, the thread's end asked for, and of
    // the last tick ended, whether it was whole and how long its step took.
    bool busy = false;
    bool quitting = false;
    bool whole = false;
    double seconds = 0;
};

namespace {

// Holds its own share, so that the copy it steps outlives a window that did not wait for it.
void runSteps(std::shared_ptr<StepThread::Shared> s) {
    std::unique_lock<std::mutex> lock(s->mutex);
    for (;;) {
        s->changed.wait(lock, [&] { return s->busy || s->quitting; });
        if (s->quitting) return;
        lock.unlock();
        const double begin = nowSeconds();
        if (s->countsWork) stepCountingWork(s->ahead, s->work, s->scratch);
        else s->ahead.step();
        const double spent = nowSeconds() - begin;
        const bool ended = s->ahead.substepsDone.load(std::memory_order_relaxed) == substepsPerTick;
        lock.lock();
        s->seconds = spent;
        s->whole = ended;
        s->busy = false;
        s->changed.notify_all();
    }
}

// How long the window's end waits for a substep before it leaves the thread to finish alone.
constexpr double leaveAfterSeconds = 0.3;

}  // namespace

StepThread::StepThread() : shared(std::make_shared<Shared>()) { std::thread(runSteps, shared).detach(); }

StepThread::~StepThread() {
    endsWithin(leaveAfterSeconds);
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->quitting = true;
    }
    shared->changed.notify_all();
}

void StepThread::start(const World& world, const WorkDone* work) {
    // The thread is free, so it does not touch the copy until it is told to below.
    World& ahead = shared->ahead;
    if (!cloned || !sameMake(world, ahead)) cloneWorld(world, ahead);
    else copyWorldState(world, ahead);
    cloned = true;
    shared->countsWork = work != nullptr;
    if (work) shared->work = *work;
    ahead.stopStep.store(false, std::memory_order_relaxed);
    ahead.substepsDone.store(0, std::memory_order_relaxed);
    started = nowSeconds();
    held = true;
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->busy = true;
    }
    shared->changed.notify_all();
}

bool StepThread::free() const {
    std::lock_guard<std::mutex> lock(shared->mutex);
    return !shared->busy;
}

bool StepThread::waitFree(double seconds) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    return shared->changed.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return !shared->busy; });
}

bool StepThread::take(World& world, WorkDone& work) {
    held = false;
    if (!shared->whole) return false;
    copyWorldMotion(shared->ahead, world);
    if (shared->countsWork) work = shared->work;
    return true;
}

void StepThread::drop() {
    held = false;
    shared->ahead.stopStep.store(true, std::memory_order_relaxed);
}

bool StepThread::endsWithin(double seconds) {
    drop();
    return waitFree(seconds);
}

int StepThread::substepsDone() const { return shared->ahead.substepsDone.load(std::memory_order_relaxed); }

double StepThread::stepSeconds() const { return shared->seconds; }

}  // namespace pelvanto
