#pragma once
// A small pool of worker threads that runs one loop at a time, split into one part per thread,
// the calling thread taking part 0. The caller makes each part's work independent of the
// others, so what is computed never depends on the number of threads.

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

    // While one of these lives, idle workers spin instead of sleeping, so that the many short
    // loops of one step each start at once. A null pool is allowed.
    class KeepAwake {
    public:
        explicit KeepAwake(StepPool* pool);
        ~KeepAwake();
        KeepAwake(const KeepAwake&) = delete;
        KeepAwake& operator=(const KeepAwake&) = delete;

    private:
        StepPool* pool_;
    };

    // Calls body(thread, first, last) on every thread with its part [first, last) of the count
    // items, split in threads() equal parts, and returns once all are done; with fewer items
    // than threads, calls body(0, 0, count) on the caller alone.
    // `thread` is 0 for the caller and 1 ... threads() - 1 for the workers. A thread gets the
    // same part every time, so it finds its share of the data in its own cache.
    template <typename Body>
    void forEachPart(std::size_t count, Body& body) {
        run(count, &callBody<Body>, &body);
    }

private:
    using Job = void (*)(void* context, int thread, std::size_t first, std::size_t last);

    template <typename Body>
    static void callBody(void* context, int thread, std::size_t first, std::size_t last) {
        (*static_cast<Body*>(context))(thread, first, last);
    }

    void run(std::size_t count, Job job, void* context);
    void runPart(int thread);
    void work(int thread);
    // Waits until the generation differs from `seen`: spins briefly, then sleeps.
    std::uint64_t awaitGeneration(std::uint64_t seen);

    // The current loop: written by the caller before it publishes a new generation.
    Job job_ = nullptr;
    void* context_ = nullptr;
    std::size_t count_ = 0;

    // The last generation each worker has finished, one cache line each, so that finishing
    // is a plain store that no other worker contends for.
    struct alignas(64) Finished {
        std::atomic<std::uint64_t> generation{0};
    };
    std::unique_ptr<Finished[]> finished_;
    std::atomic<std::uint64_t> generation_{0};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> awake_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::thread> workers_;
};

}  // namespace pelvanto
