// The worker threads of the step. Between the loops of one step the workers spin, so a loop
// starts within a microsecond; after a while without work they sleep on a condition variable,
// so an idle program costs nothing.

#include "sim/step_pool.h"

#include <algorithm>
#include <chrono>

namespace pelvanto {

namespace {

// How long a worker stays awake after a loop outside a KeepAwake.
constexpr std::chrono::microseconds spinTime{200};
// Checks of the generation between two looks at the clock and the awake flag.
constexpr int spinsPerClockCheck = 256;

// Tells the core that this is a wait loop; changes nothing else.
inline void relaxCpu() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

StepPool::StepPool(int threads) {
    const int workers = std::max(threads, 1) - 1;
    finished_ = std::make_unique<Finished[]>(std::size_t(workers) + 1);
    workers_.reserve(std::size_t(workers));
    for (int t = 1; t <= workers; ++t) workers_.emplace_back([this, t] { work(t); });
}

StepPool::KeepAwake::KeepAwake(StepPool* pool) : pool_(pool) {
    if (pool_) pool_->awake_.store(true, std::memory_order_relaxed);
}

StepPool::KeepAwake::~KeepAwake() {
    if (pool_) pool_->awake_.store(false, std::memory_order_relaxed);
}

StepPool::~StepPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_.store(true, std::memory_order_relaxed);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    for (std::thread& w : workers_) w.join();
}

void StepPool::run(std::size_t count, Job job, void* context) {
    // Too few items to give every thread one: not worth waking anyone.
    if (count < std::size_t(threads())) {
        if (count > 0) job(context, 0, 0, count);
        return;
    }
    job_ = job;
    context_ = context;
    count_ = count;
    std::uint64_t generation;
    {
        // Under the mutex, so that a worker about to sleep cannot miss the new generation.
        std::lock_guard<std::mutex> lock(mutex_);
        generation = generation_.fetch_add(1, std::memory_order_release) + 1;
    }
    wake_.notify_all();
    runPart(0);
    // Every worker must be done before the loop's fields are overwritten by the next one.
    for (std::size_t w = 1; w <= workers_.size(); ++w)
        for (int spins = 0; finished_[w].generation.load(std::memory_order_acquire) != generation; ++spins) {
            relaxCpu();
            if (spins > spinsPerClockCheck) std::this_thread::yield();
        }
}

void StepPool::runPart(int thread) {
    const std::size_t parts = workers_.size() + 1, part = std::size_t(thread);
    const std::size_t first = count_ * part / parts, last = count_ * (part + 1) / parts;
    if (first < last) job_(context_, thread, first, last);
}

std::uint64_t StepPool::awaitGeneration(std::uint64_t seen) {
    auto deadline = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < spinsPerClockCheck; ++i) {
            const std::uint64_t g = generation_.load(std::memory_order_acquire);
            if (g != seen) return g;
            relaxCpu();
        }
        const auto now = std::chrono::steady_clock::now();
        if (awake_.load(std::memory_order_relaxed)) {
            deadline = now + spinTime;
        } else if (now > deadline) {
            break;
        }
        // Gives the core away when there are more threads than cores.
        std::this_thread::yield();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [&] { return generation_.load(std::memory_order_acquire) != seen; });
    return generation_.load(std::memory_order_acquire);
}

void StepPool::work(int thread) {
    std::uint64_t seen = 0;
    for (;;) {
        seen = awaitGeneration(seen);
        if (stopping_.load(std::memory_order_relaxed)) return;
        runPart(thread);
        finished_[std::size_t(thread)].generation.store(seen, std::memory_order_release);
    }
}

}  // namespace pelvanto
