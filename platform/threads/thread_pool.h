#pragma once
// A bounded pool of worker threads. The process has one (processPool()), which every
// window's engine hands out and background work defaults to; tests make small ones of their
// own. Threads are started as work arrives, up to the bound, and then kept.
#include "platform/threads/executor.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace formloom::platform {

// The processor cores this process may run on: those of its affinity mask (a container's or
// taskset's share of the machine) when it started, else every core online; at least one.
std::size_t usableProcessorCount();

class ThreadPool final : public Executor {
public:
    // The name pool threads carry between tasks.
    static constexpr const char* kIdleThreadName = "Lumecarta pool";

    // A pool of at most `maxThreads` threads (at least one).
    explicit ThreadPool(std::size_t maxThreads);
    // Lets the queued tasks run, then ends the threads.
    ~ThreadPool() override;
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The process's pool: one thread per processor core, two at least.
    static ThreadPool& processPool();

    // Queues `task` behind the tasks already waiting.
    void start(std::function<void()> task, const QString& name = {}) override;
    // Hands `task` to an idle thread (or a new one while below the bound) ahead of any queue.
    bool tryStartNow(std::function<void()> task, const QString& name = {}) override;
    std::size_t maxThreadCount() const override { return maxThreads_; }

private:
    struct Task {
        std::function<void()> run;
        QString name;
    };

    // Starts one more thread (the lock held); false when the system has none to give or the
    // pool is ending.
    bool addThread();
    void serve();

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    std::vector<std::thread> threads_;
    // Threads waiting for a task; each takes one from the front of the queue.
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace formloom::platform
