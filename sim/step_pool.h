#pragma once
// A small pool of worker threads that runs one loop at a time, split into chunks that the
// calling thread and the workers claim as they come free. The caller makes each chunk's work
// independent of the others, so what is computed never depends on the number of threads or
// on which thread ran which chunk.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pelvanto {

class StepPool {
public:
    // `threads` counts the caller: threads - 1 workers are started.
    explicit StepPool(int threads);
    ~StepPool();
    StepPool(const StepPool&) = delete;
    StepPool& operator=(const StepPool&) = delete;

    int threads() const { return int(workers_.size()) + 1; }

    // Calls body(thread, first, last) for consecutive chunks [first, last) that together cover
    // the count items once, about chunksPerThread of them per thread, and returns once all are
    // done. `thread` is 0 for the caller and 1 ... threads() - 1 for the workers; one thread
    // runs one chunk at a time. Each thread first takes the chunks at its own share of the
    // items, the same share in every loop, so that the data of a share stays in its core's
    // cache from loop to loop; then it helps with the others. A thread that has lost its core
    // holds up only the chunk it has claimed, and a worker that wakes late finds the work taken
    // and does nothing.
    template <typename Body>
    void forEachPart(std::size_t count, Body& body) {
        run(count, &callBody<Body>, &body);
    }

    // At most this many chunks a thread, so that a thread with less work, or a core that comes
    // back late, can even out the loop.
    static constexpr std::size_t chunksPerThread = 4;

private:
    using Job = void (*)(void* context, int thread, std::size_t first, std::size_t last);

    template <typename Body>
    static void callBody(void* context, int thread, std::size_t first, std::size_t last) {
        (*static_cast<Body*>(context))(thread, first, last);
    }

    void run(std::size_t count, Job job, void* context);
    // Claims and runs chunks of generation `generation` until none is left.
    void runChunks(int thread, std::uint64_t generation);
    // Claims and runs the chunks of `owner`'s share; false once the generation has passed.
    bool runShare(int thread, int owner, std::uint64_t generation);
    void work(int thread);
    // Waits until the generation differs from `seen`: spins briefly, then sleeps.
    std::uint64_t awaitGeneration(std::uint64_t seen);

    // A loop's fields, published with its generation. Two sets, the one of a generation's
    // parity: a worker that still holds the last loop's claim reads that loop's fields, never
    // the next loop's as they are written, and so never finds room in a share the last loop had
    // used up. Atomic, because a worker two loops late may read a set while it is rewritten; it
    // uses them only after a claim that proves its generation is still the current one.
    struct Loop {
        std::atomic<Job> job{nullptr};
        std::atomic<void*> context{nullptr};
        std::atomic<std::size_t> count{0}, chunk{1}, chunks{0};
    };
    Loop loops_[2];
    // Of each thread's share of the chunks, on a cache line of its own: the generation in the
    // high 32 bits, the next unclaimed chunk of the share in the low 32.
    struct alignas(64) Claim {
        std::atomic<std::uint64_t> word{0};
    };
    std::unique_ptr<Claim[]> claims_;
    std::atomic<std::size_t> done_{0};  // chunks of the current loop finished
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};

}  // namespace pelvanto
