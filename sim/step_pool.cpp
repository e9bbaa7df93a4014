// The worker threads of the step. After a loop the workers spin for a short while, so the next
// loop of the same substep starts within a microsecond; then they sleep on a condition
// variable, so an idle program costs nothing and a shared machine keeps its cores for others.
// Work is claimed chunk by chunk, so a thread that the system has paused delays a loop by one
// chunk at most, not by its whole share.

#include "sim/step_pool.h"

#include <algorithm>
#include <chrono>

namespace pelvanto {

namespace {

// How long a worker stays awake after a loop: longer than the gap between the loops of a tick.
constexpr std::chrono::microseconds spinTime{200};
// How long the caller spins on unfinished chunks before it lets others have its core.
constexpr std::chrono::microseconds callerSpinTime{1000};
// Checks of the generation between two looks at the clock.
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
    claims_ = std::make_unique<Claim[]>(std::size_t(workers) + 1);
    workers_.reserve(std::size_t(workers));
    for (int t = 1; t <= workers; ++t) workers_.emplace_back([this, t] { work(t); });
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
    // One chunk or none: not worth waking anyone.
    const std::size_t wanted = std::size_t(threads()) * chunksPerThread;
    const std::size_t chunk = std::max<std::size_t>(1, (count + wanted - 1) / wanted);
    const std::size_t chunks = (count + chunk - 1) / chunk;
    if (chunks < 2 || workers_.empty()) {
        if (count > 0) job(context, 0, 0, count);
        return;
    }
    const std::uint64_t generation = (generation_.load(std::memory_order_relaxed) + 1) & 0xFFFFFFFFu;
    Loop& loop = loops_[generation & 1];
    loop.job.store(job, std::memory_order_relaxed);
    loop.context.store(context, std::memory_order_relaxed);
    loop.count.store(count, std::memory_order_relaxed);
    loop.chunk.store(chunk, std::memory_order_relaxed);
    loop.chunks.store(chunks, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    {
        // Under the mutex, so that a worker about to sleep cannot miss the new generation.
        std::lock_guard<std::mutex> lock(mutex_);
        for (int t = 0; t < threads(); ++t) claims_[std::size_t(t)].word.store(generation << 32, std::memory_order_release);
        generation_.store(generation, std::memory_order_release);
    }
    wake_.notify_all();
    runChunks(0, generation);
    // Spinning, not yielding: on a busy machine a yielded core may not come back for a whole
    // time slice. Only a thread that has lost its core with a chunk makes the wait long.
    const auto yieldAfter = std::chrono::steady_clock::now() + callerSpinTime;
    for (int spins = 0; done_.load(std::memory_order_acquire) != chunks; ++spins) {
        relaxCpu();
        if (spins > spinsPerClockCheck && std::chrono::steady_clock::now() > yieldAfter) std::this_thread::yield();
    }
}

void StepPool::runChunks(int thread, std::uint64_t generation) {
    const int n = threads();
    for (int k = 0; k < n; ++k)
        if (!runShare(thread, (thread + k) % n, generation)) return;
}

bool StepPool::runShare(int thread, int owner, std::uint64_t generation) {
    std::atomic<std::uint64_t>& word = claims_[std::size_t(owner)].word;
    for (;;) {
        std::uint64_t claim = word.load(std::memory_order_acquire);
        // A later loop: nothing here for this thread.
        if ((claim >> 32) != generation) return false;
        // The owner's share of the chunks: [n * owner / threads, n * (owner + 1) / threads).
        const Loop& loop = loops_[generation & 1];
        const std::size_t chunks = loop.chunks.load(std::memory_order_relaxed), n = std::size_t(threads());
        const std::size_t first = chunks * std::size_t(owner) / n, last = chunks * std::size_t(owner + 1) / n;
        const std::size_t index = first + (claim & 0xFFFFFFFFu);
        if (index >= last) return true;
        if (!word.compare_exchange_weak(claim, claim + 1, std::memory_order_acq_rel)) continue;
        // The claim succeeded in this generation, so its fields are the ones read here and stay
        // so until this chunk is done.
        const std::size_t chunk = loop.chunk.load(std::memory_order_relaxed);
        const std::size_t count = loop.count.load(std::memory_order_relaxed);
        const std::size_t begin = index * chunk, end = std::min(count, begin + chunk);
        loop.job.load(std::memory_order_relaxed)(loop.context.load(std::memory_order_relaxed), thread, begin, end);
        done_.fetch_add(1, std::memory_order_acq_rel);
    }
}

std::uint64_t StepPool::awaitGeneration(std::uint64_t seen) {
    const auto deadline = std::chrono::steady_clock::now() + spinTime;
    for (;;) {
        for (int i = 0; i < spinsPerClockCheck; ++i) {
            const std::uint64_t g = generation_.load(std::memory_order_acquire);
            if (g != seen) return g;
            relaxCpu();
        }
        if (std::chrono::steady_clock::now() > deadline) break;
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
        runChunks(thread, seen);
    }
}

}  // namespace pelvanto
