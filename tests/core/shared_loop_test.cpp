// A loop that threads join while it runs: every iteration runs once whoever takes it, and the
// failure rethrown is the lowest one.
#include "core/shared_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace formloom;

TEST(SharedLoop, EveryIterationRunsOnceWithHelpersJoiningAtAnyTime)
{
    constexpr std::size_t kCount = 5000;
    std::vector<std::atomic<int>> runs(kCount);
    std::atomic<bool> started{false};
    SharedLoop loop(kCount, [&](std::size_t i) {
        started = true;
        ++runs[i];
    });
    std::vector<std::thread> helpers;
    for (int t = 0; t < 3; ++t) {
        helpers.emplace_back([&] {
            while (!started) {
            }
            loop.help();
        });
    }
    loop.run();
    EXPECT_TRUE(loop.taken());
    for (std::thread& helper : helpers)
        helper.join();
    for (std::size_t i = 0; i < kCount; ++i)
        ASSERT_EQ(runs[i].load(), 1) << i;
    // Help offered after the end takes nothing.
    EXPECT_FALSE(loop.help());
}

TEST(SharedLoop, RethrowsTheFailureOfTheLowestFailedIteration)
{
    SharedLoop loop(100, [](std::size_t i) {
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
