#pragma once
// Runs the iterations of a loop over the processor cores, for heavy work on data that the
// iterations only read (each writes its own result slot).
//
// The calling thread always runs iterations itself; helpers come from the executor only
// when it has a thread free at that moment, and a helper that starts late finds nothing left
// to do. So a loop run inside a pooled job, or nested in another loop, never waits for a
// thread that is busy and never adds threads beyond the pool's.
#include "platform/threads/thread_name.h"
#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace formloom {

// The number of threads a parallel loop uses by default: one per processor core.
inline std::size_t processorCount()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

namespace detail {

// What the caller and its helpers share; a helper that starts after the loop has ended
// still holds it.
struct ParallelLoopState {
    explicit ParallelLoopState(std::size_t count) : count(count), lowestFailure(count) {}

    void recordFailure(std::size_t index)
    {
        std::size_t seen = lowestFailure.load();
        while (index < seen && !lowestFailure.compare_exchange_weak(seen, index)) {
        }
    }

    const std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    // The lowest index that has failed so far; `count` while none has.
    std::atomic<std::size_t> lowestFailure;
    std::mutex mutex;
    std::condition_variable allFinished;
};

} // namespace detail

// Calls body(i) for every i below `count` on up to `threads` threads, the calling one among
// them and the others borrowed from `executor` while it has idle ones, and returns when all
// are done. When iterations throw, the failure of the lowest failed index is rethrown; the
// iterations above a failed index may be skipped, those below it all run, so the failure
// rethrown is the one a loop in order would have met first.
template <typename Body>
void parallelFor(std::size_t count, Body&& body, std::size_t threads = processorCount(),
                 platform::Executor& executor = platform::ThreadPool::processPool())
{
    if (count == 0)
        return;
    threads = std::clamp<std::size_t>(threads, 1, count);
    if (threads == 1) {
        for (std::size_t i = 0; i < count; ++i)
            body(i);
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    auto state = std::make_shared<detail::ParallelLoopState>(count);
    // Claims iterations until none is left. The loop's own variables are touched only for a
    // claimed index, and the caller waits for every claimed index to finish.
    auto work = [&body, &failures](detail::ParallelLoopState& shared) {
        for (std::size_t i = shared.next++; i < shared.count; i = shared.next++) {
            if (i < shared.lowestFailure.load(std::memory_order_relaxed)) {
                try {
                    body(i);
                } catch (...) {
                    failures[i] = std::current_exception();
                    shared.recordFailure(i);
                }
            }
            if (shared.finished.fetch_add(1) + 1 == shared.count) {
                std::lock_guard lock(shared.mutex);
                shared.allFinished.notify_all();
            }
        }
    };
    // Helpers do the caller's work under the caller's name.
    const QString name = platform::currentThreadName();
    try {
        for (std::size_t t = 1; t < threads; ++t) {
            if (!executor.tryStartNow([state, work] { work(*state); }, name))
                break;
        }
    } catch (...) {
        // No more help to be had; those running share the remaining iterations.
    }
    work(*state);
    {
        std::unique_lock lock(state->mutex);
        state->allFinished.wait(lock, [&] { return state->finished.load() == count; });
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

} // namespace formloom
