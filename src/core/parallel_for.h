#pragma once
// Runs the iterations of a loop over the processor cores, for heavy work on data that the
// iterations only read (each writes its own result slot).
//
// A ParallelLoop is the loop's shared state: any thread holding it may take the next
// iteration not yet taken, so threads that come free elsewhere (workers between items of a
// queue of their own) can join a loop while it runs. parallelFor asks the executor for
// helpers once, when it starts; ParallelLoop::runOn asks again before each iteration it takes,
// so a loop started while every thread is busy still spreads as they finish.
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
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace formloom {

// The number of threads a parallel loop uses by default: one per processor core the process
// may run on.
inline std::size_t processorCount()
{
    return platform::usableProcessorCount();
}

// A loop whose iterations any thread holding it may take on while it runs. When iterations
// throw, the failure of the lowest failed index is rethrown by run(); the iterations above a
// failed index may be skipped, those below it all run, so the failure rethrown is the one a
// loop in order would have met first.
class ParallelLoop {
public:
    ParallelLoop(std::size_t count, std::function<void(std::size_t)> body) : count_(count), body_(std::move(body)) {}
    ParallelLoop(const ParallelLoop&) = delete;
    ParallelLoop& operator=(const ParallelLoop&) = delete;

    // Runs one iteration not yet taken; false when none was left.
    bool runOne()
    {
        const std::size_t i = next_++;
        if (i >= count_)
            return false;
        if (i < lowestFailure_.load(std::memory_order_relaxed)) {
            try {
                body_(i);
            } catch (...) {
                recordFailure(i, std::current_exception());
            }
        }
        if (finished_.fetch_add(1) + 1 == count_) {
            std::lock_guard lock(mutex_);
            allFinished_.notify_all();
        }
        return true;
    }

    // Runs iterations not yet taken until none is left; false when there was none to take.
    bool help()
    {
        bool took = false;
        while (runOne())
            took = true;
        return took;
    }

    // Whether every iteration has been taken (some may still be running).
    bool taken() const { return next_.load(std::memory_order_relaxed) >= count_; }

    // Takes iterations until none is left, then waits for those that others took, and
    // rethrows the failure of the lowest failed iteration.
    void run()
    {
        help();
        wait();
    }

    // Runs the loop as run() does, asking `executor` before each iteration for one more
    // thread to take them too, while fewer than `threads` (the caller's among them) have been
    // found: threads that come free while the loop runs join it.
    static void runOn(const std::shared_ptr<ParallelLoop>& loop, std::size_t threads, platform::Executor& executor)
    {
        const QString name = platform::currentThreadName();
        std::size_t found = 1;
        do {
            if (found < threads && !loop->taken() && askForHelper(loop, executor, name))
                ++found;
        } while (loop->runOne());
        loop->wait();
    }

    // Asks `executor` for a thread free now to take iterations under the caller's `name`;
    // false when it has none.
    static bool askForHelper(const std::shared_ptr<ParallelLoop>& loop, platform::Executor& executor,
                             const QString& name)
    {
        try {
            return executor.tryStartNow([loop] { loop->help(); }, name);
        } catch (...) {
            // No thread to be had this time.
            return false;
        }
    }

private:
    // Waits for the iterations taken to finish; rethrows the failure of the lowest failed one.
    // The failure is taken out of the loop, so the waiting thread, which goes on to handle it,
    // is also the one that releases it, not a helper that drops the loop later.
    void wait()
    {
        std::exception_ptr failure;
        {
            std::unique_lock lock(mutex_);
            allFinished_.wait(lock, [&] { return finished_.load() >= count_; });
            failure = std::exchange(failure_, nullptr);
        }
        if (failure)
            std::rethrow_exception(std::move(failure));
    }

    void recordFailure(std::size_t index, std::exception_ptr failure)
    {
        std::lock_guard lock(mutex_);
        if (index < lowestFailure_.load()) {
            lowestFailure_ = index;
            failure_ = std::move(failure);
        }
    }

    const std::size_t count_;
    const std::function<void(std::size_t)> body_;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> finished_{0};
    std::atomic<std::size_t> lowestFailure_{static_cast<std::size_t>(-1)};
    std::exception_ptr failure_;
    std::mutex mutex_;
    std::condition_variable allFinished_;
};

// Cuts the items [first, last) into groups of consecutive items to be done side by side: a
// group ends before the first item at which it holds `perGroup` or more, weightBefore(k) being
// the weight of the items before k. Returns where each group starts, and `last`.
template <typename WeightBefore>
std::vector<std::size_t> groupStarts(std::size_t first, std::size_t last, WeightBefore&& weightBefore,
                                     std::size_t perGroup)
{
    std::vector<std::size_t> starts{first};
    for (std::size_t k = first + 1; k < last; ++k) {
        if (weightBefore(k) - weightBefore(starts.back()) >= perGroup)
            starts.push_back(k);
    }
    starts.push_back(last);
    return starts;
}

// Calls body(i) for every i below `count` on up to `threads` threads, the calling one among
// them and the others borrowed from `executor` while it has idle ones, and returns when all
// are done. Failures are rethrown as ParallelLoop::run rethrows them.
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
    // The loop's own variables are touched only for a claimed index, and the caller waits for
    // every claimed index to finish, so the body may be held by reference.
    const auto loop = std::make_shared<ParallelLoop>(count, [&body](std::size_t i) { body(i); });
    // Helpers do the caller's work under the caller's name.
    const QString name = platform::currentThreadName();
    for (std::size_t t = 1; t < threads; ++t) {
        if (!ParallelLoop::askForHelper(loop, executor, name))
            break;
    }
    loop->run();
}

} // namespace formloom
