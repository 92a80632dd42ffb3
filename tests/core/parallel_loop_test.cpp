// A loop that threads join while it runs: every iteration runs once whoever takes it, and the
// failure rethrown is the lowest one.
#include "core/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace formloom;

TEST(ParallelLoop, EveryIterationRunsOnceWithHelpersJoiningAtAnyTime)
{
    constexpr std::size_t kCount = 5000;
    std::vector<std::atomic<int>> runs(kCount);
    // Helpers spin until the first iteration has run, so they join a loop already under way.
    std::atomic<bool> started{false};
    ParallelLoop loop(kCount, [&](std::size_t i) {
        started = true;
        ++runs[i];
    });
    std::vector<std::thread> helpers;
    for (int t = 0; t < 3; ++t) {
        helpers.emplace_back([&] {
            while (!started) {
            }
            // help takes iterations of the running loop until none are left, and returns false
            // when it took none.
            loop.help();
        });
    }
    loop.run();
    // taken() holds once run has returned.
    EXPECT_TRUE(loop.taken());
    for (std::thread& helper : helpers)
        helper.join();
    // Each index ran exactly once, whichever thread took it.
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    // Help offered after the end takes nothing.
    EXPECT_FALSE(loop.help());
}

TEST(ParallelLoop, RethrowsTheFailureOfTheLowestFailedIteration)
{
    ParallelLoop loop(100, [](std::size_t i) {
        // 37 and 80 both throw, and whichever thread ran each, run rethrows the failure of 37, the
        // lower index.
        if (i == 37 || i == 80)
            throw std::runtime_error(std::to_string(i));
    });
    std::thread helper([&] { loop.help(); });
    try {
        loop.run();
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "37");
    }
    helper.join();
}

TEST(ParallelLoop, RunOnTakesThreadsOfTheExecutorAsItGoes)
{
    // The pool has three threads for the loop to borrow.
    platform::ThreadPool pool(3);
    constexpr std::size_t kCount = 2000;
    std::vector<std::atomic<int>> runs(kCount);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    const auto loop = std::make_shared<ParallelLoop>(kCount, [&](std::size_t i) {
        ++runs[i];
        // The sleep makes each iteration long enough for pool threads to join before the caller
        // finishes alone.
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
    });
    // runOn takes the loop by shared_ptr and a count of 4. The checks below expect between two and
    // four distinct threads to have run iterations.
    ParallelLoop::runOn(loop, 4, pool);
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    EXPECT_GT(threads.size(), 1u);
    EXPECT_LE(threads.size(), 4u);
}
