#pragma once
// Background work on the worker pool against the way it ran before the pool: a fresh
// thread for every job and fresh helper threads for every parallel loop. One benchmark
// runs the same work both ways in turn and reports the median of each ("threads_ms",
// "pool_ms") and their ratio ("pool_per_threads", below 1 when the pool is faster); its
// time is the pool's.
#include "core/background_worker.h"
#include "platform/threads/thread_name.h"
#include "platform/threads/thread_pool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace formloom::bench {

// The old way: every task on a thread of its own, started for it and gone after it.
class ThreadPerCallExecutor final : public platform::Executor {
public:
    void start(std::function<void()> task, const QString& name = {}) override
    {
        std::thread([task = std::move(task), name] {
            platform::setCurrentThreadName(name);
            task();
        }).detach();
    }
    bool tryStartNow(std::function<void()> task, const QString& name = {}) override
    {
        try {
            start(std::move(task), name);
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    std::size_t maxThreadCount() const override { return std::max(1u, std::thread::hardware_concurrency()); }
};

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Runs `work(executor)` as a background job on `executor` and waits for it, as a screen's
// job runs.
inline void runJobOn(platform::Executor& executor, const std::function<void(platform::Executor&)>& work)
{
    runOnWorker([&] { work(executor); }, QStringLiteral("bench job"), executor).waitForFinished();
}

// Register with UseManualTime().
inline void comparePoolWithThreads(benchmark::State& state, const std::function<void(platform::Executor&)>& work)
{
    ThreadPerCallExecutor threads;
    platform::ThreadPool& pool = platform::ThreadPool::processPool();
    // Once each beforehand, so that neither pays for first touches of memory or caches.
    runJobOn(threads, work);
    runJobOn(pool, work);
    using Clock = std::chrono::steady_clock;
    std::vector<double> threadTimes;
    std::vector<double> poolTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        runJobOn(threads, work);
        const auto between = Clock::now();
        runJobOn(pool, work);
        const auto end = Clock::now();
        threadTimes.push_back(std::chrono::duration<double, std::milli>(between - start).count());
        poolTimes.push_back(std::chrono::duration<double, std::milli>(end - between).count());
        state.SetIterationTime(poolTimes.back() / 1000.0);
    }
    const double threadsMs = medianOf(threadTimes);
    const double poolMs = medianOf(poolTimes);
    state.counters["threads_ms"] = threadsMs;
    state.counters["pool_ms"] = poolMs;
    state.counters["pool_per_threads"] = threadsMs > 0.0 ? poolMs / threadsMs : 0.0;
}

} // namespace formloom::bench
