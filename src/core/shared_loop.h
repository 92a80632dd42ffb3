#pragma once
// A loop whose iterations any thread may take on while it runs: the thread that runs it takes
// them in turn, and threads that come free elsewhere (workers between items of a queue of
// their own) may offer help, each taking the next iteration not yet taken. Unlike
// parallelFor, which asks for helpers only when it starts, help arrives whenever a thread is
// free, so a loop started while every thread is busy still spreads as they finish.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <utility>

namespace formloom {

class SharedLoop {
public:
    SharedLoop(std::size_t count, std::function<void(std::size_t)> body) : count_(count), body_(std::move(body)) {}
    SharedLoop(const SharedLoop&) = delete;
    SharedLoop& operator=(const SharedLoop&) = delete;

    // Runs iterations not yet taken until none is left; false when there was none to take.
    bool help()
    {
        bool took = false;
        for (std::size_t i = next_++; i < count_; i = next_++) {
            took = true;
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
        }
        return took;
    }

    // Whether every iteration has been taken (some may still be running).
    bool taken() const { return next_.load(std::memory_order_relaxed) >= count_; }

    // Takes iterations until none is left, then waits for those that others took. The failure
    // of the lowest failed iteration is rethrown; iterations above a failed one may be skipped.
    void run()
    {
        help();
        std::unique_lock lock(mutex_);
        allFinished_.wait(lock, [&] { return finished_.load() >= count_; });
        if (failure_)
            std::rethrow_exception(failure_);
    }

private:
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
