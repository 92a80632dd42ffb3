#include "core/background_worker.h"
#include "core/parallel_for.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace formloom;

TEST(BackgroundWorker, RunsOnAThreadOfItsOwnUnderItsNameAndMovesTheResultOut)
{
    const std::thread::id caller = std::this_thread::get_id();
    QFuture<std::unique_ptr<std::string>> future = runOnWorker(
        [caller] {
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            return std::make_unique<std::string>(std::string(name) +
                                                 (std::this_thread::get_id() == caller ? " on the caller" : ""));
        },
        QStringLiteral("Lumecarta KVX decoder"));
    // The kernel keeps 15 bytes of a thread's name.
    EXPECT_EQ(*future.takeResult(), "Lumecarta KVX d");

    QFuture<int> failing = runOnWorker([]() -> int { throw std::runtime_error("no luck"); });
    EXPECT_THROW(failing.waitForFinished(), std::runtime_error);
    QFuture<void> plain = runOnWorker([] {});
    plain.waitForFinished();
    EXPECT_TRUE(plain.isFinished());
}

TEST(ParallelFor, VisitsEveryIndexOnceAndRethrowsTheLowestFailure)
{
    std::vector<std::atomic<int>> visits(1000);
    parallelFor(visits.size(), [&](std::size_t i) { ++visits[i]; }, 8);
    for (const std::atomic<int>& count : visits)
        EXPECT_EQ(count.load(), 1);

    try {
        parallelFor(64, [](std::size_t i) {
            if (i == 0 || i == 1)
                throw std::runtime_error(std::to_string(i));
        }, 1);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "0");
    }
    EXPECT_THROW(parallelFor(64, [](std::size_t i) { if (i == 63) throw std::logic_error("x"); }, 4), std::logic_error);
    parallelFor(0, [](std::size_t) { FAIL(); });
}
