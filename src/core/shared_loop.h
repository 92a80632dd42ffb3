#pragma once
// A loop whose iterations any thread may take on while it runs: the thread that runs it takes
// them in turn, and threads that come free elsewhere (workers between items of a queue of
// their own) may offer help, each taking the next iteration not yet taken. Unlike
// parallelFor, which asks for helpers only when it starts, help arrives whenever a thread is
// free, so a loop started while every thread is busy still spreads as they finish.
// runOn asks an executor for such threads as the loop goes.
#include "platform/threads/thread_name.h"
#include "platform/threads/thread_pool.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace formloom {

class SharedLoop {
public:
    SharedLoop(std::size_t count, std::function<void(std::size_t)> body) : count_(count), body_(std::move(body)) {}
    SharedLoop(const SharedLoop&) = delete;
    SharedLoop& operator=(const SharedLoop&) = delete;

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

    // Takes iterations until none is left, then waits for those that others took. The failure
    // of the lowest failed iteration is rethrown; iterations above a failed one may be skipped.
    void run()
    {
        help();
        wait();
    }

    // Takes iterations until none is left, asking `executor` before each for one more thread
    // to take them too, while fewer than `threads` (the caller's among them) have been found:
    // threads that come free while the loop runs join it. Then waits, and rethrows, as run.
    static void runOn(const std::shared_ptr<SharedLoop>& loop, std::size_t threads, platform::Executor& executor)
    {
        const QString name = platform::currentThreadName();
        std::size_t found = 1;
        do {
            if (found < threads && !loop->taken()) {
                try {
                    if (executor.tryStartNow([loop] { loop->help(); }, name))
                        ++found;
                } catch (...) {
                    // No thread to be had this time.
                }
            }
        } while (loop->runOne());
        loop->wait();
    }

private:
    // Waits for the iterations taken to finish; rethrows the failure of the lowest failed one.
    void wait()
    {
        std::unique_lock lock(mutex_);
        allFinished_.wait(lock, [&] { return finished_.load() >= count_; });
        if (failure_)
            std::rethrow_exception(failure_);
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

} // namespace formloom
