#pragma once
// The World's tick on a thread of its own, so that the window answers its messages and draws
// the last tick while the next one is stepped. The thread steps a copy of the window's World,
// never the window's own: that one is only ever written on the window's thread and always
// holds a whole tick, which is what is drawn, recorded and written at the end.

#include <condition_variable>
#include <memory>
#include <mutex>

#include "sim/quantities.h"
#include "sim/world.h"

namespace pelvanto {

// Mesa's software rasterizer starts a thread for every core, as the step does: unless the
// environment already says how many (LP_NUM_THREADS), it gets half of them, before the window
// opens. Both then run beside each other instead of taking turns for every core.
void shareCoresWithRasterizer();

class StepThread {
public:
    StepThread();
    // Asks the tick under way to stop; a thread still in a substep after a moment is left to
    // end on its own, with the copy it steps.
    ~StepThread();
    StepThread(const StepThread&) = delete;
    StepThread& operator=(const StepThread&) = delete;

    // Starts a tick from `world`'s state, whole; only while the thread is free. With `work`,
    // the step counts the work done on top of it (the panel's physics section).
    void start(const World& world, const WorkDone* work = nullptr);
    // No tick is being stepped: none was started, or the last one has ended.
    bool free() const;
    // Waits up to `seconds` for the thread to be free; true when it is.
    bool waitFree(double seconds);
    // A tick was started and is neither taken nor dropped.
    bool holdsTick() const { return held; }
    // The ended tick's motion into `world` (the drag stays the window's), and the work it
    // counted into `work` when it counted any; false, and nothing copied, when the step was
    // cut short. Only once waitFree has said the thread is free.
    bool take(World& world, WorkDone& work);
    // The tick under way will never be taken: it stops at its next substep.
    void drop();
    // The next start copies the whole World again (a new World was built).
    void forget() { cloned = false; }
    // The program is ending: the tick under way is dropped; true when the thread is free
    // within `seconds`. When it is not, a single substep of a crowded world may run on for
    // minutes, and the caller ends the process without waiting for it.
    bool endsWithin(double seconds);

    // Of the tick under way: when it started (seconds on the steady clock) and its substeps done.
    double startedAt() const { return started; }
    int substepsDone() const;
    // Of the last tick ended: seconds its step took on the thread.
    double stepSeconds() const;

    // What the thread shares with the window's side; it lives as long as either.
    struct Shared;

private:
    std::shared_ptr<Shared> shared;
    bool cloned = false;
    bool held = false;
    double started = 0;
};

}  // namespace pelvanto
