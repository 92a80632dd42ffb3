#include "core/background_worker.h"
#include "core/parallel_for.h"
#include "platform/threads/thread_name.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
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
    parallelFor(
        visits.size(), [&](std::size_t i) { ++visits[i]; }, 8);
    for (const std::atomic<int>& count : visits)
        EXPECT_EQ(count.load(), 1);

    try {
        parallelFor(
            64,
            [](std::size_t i) {
                if (i == 0 || i == 1)
                    throw std::runtime_error(std::to_string(i));
            },
            1);
        FAIL() << "no failure";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "0");
    }
    EXPECT_THROW(parallelFor(
                     64,
                     [](std::size_t i) {
                         if (i == 63)
                             throw std::logic_error("x");
                     },
                     4),
                 std::logic_error);
    parallelFor(0, [](std::size_t) { FAIL(); });

    // Every index below a failed one runs, however early the failure comes: a reader that
    // names the first damaged record relies on it.
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> below(256);
        try {
            parallelFor(
                below.size(),
                [&](std::size_t i) {
                    if (i == 200 || i == 250)
                        throw std::runtime_error(std::to_string(i));
                    ++below[i];
                },
                8);
            FAIL() << "no failure";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "200");
        }
        for (std::size_t i = 0; i < 200; ++i)
            ASSERT_EQ(below[i].load(), 1) << i;
    }
}

TEST(BackgroundWorker, RunsOnTheExecutorItIsGiven)
{
    platform::ThreadPool pool(1);
    QFuture<QString> named =
        runOnWorker([] { return platform::currentThreadName(); }, QStringLiteral("own pool"), pool);
    EXPECT_EQ(named.result(), QStringLiteral("own pool"));
}

// Loops inside pooled jobs, nested: every index is visited once, nothing waits for a
// thread that is busy, no more threads run at once than the pool has, and helpers work
// under the name of the job they help.
TEST(ParallelFor, InsidePooledJobsFinishesNestedWithinThePoolAndUnderTheJobsName)
{
    platform::ThreadPool pool(2);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::mutex mutex;
    std::set<QString> names;
    auto nestedLoops = [&](std::vector<std::atomic<int>>& visits) {
        parallelFor(
            4,
            [&](std::size_t i) {
                parallelFor(
                    4,
                    [&](std::size_t j) {
                        parallelFor(
                            4,
                            [&](std::size_t k) {
                                const int now = ++running;
                                int seen = peak.load();
                                while (now > seen && !peak.compare_exchange_weak(seen, now)) {
                                }
                                // Long enough for the other threads to come in while this one works.
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                {
                                    std::lock_guard lock(mutex);
                                    names.insert(platform::currentThreadName());
                                }
                                ++visits[16 * i + 4 * j + k];
                                --running;
                            },
                            8, pool);
                    },
                    8, pool);
            },
            8, pool);
    };
    // One job alone, with the other thread free to help it; then two jobs at once.
    std::vector<std::atomic<int>> alone(64);
    runOnWorker([&] { nestedLoops(alone); }, QStringLiteral("nested job"), pool).waitForFinished();
    std::vector<std::atomic<int>> first(64);
    std::vector<std::atomic<int>> second(64);
    QFuture<void> a = runOnWorker([&] { nestedLoops(first); }, QStringLiteral("nested job"), pool);
    QFuture<void> b = runOnWorker([&] { nestedLoops(second); }, QStringLiteral("nested job"), pool);
    a.waitForFinished();
    b.waitForFinished();
    for (const auto* visits : {&alone, &first, &second}) {
        for (const std::atomic<int>& count : *visits)
            EXPECT_EQ(count.load(), 1);
    }
    EXPECT_LE(peak.load(), 2);
    EXPECT_EQ(names, std::set<QString>{QStringLiteral("nested job")});
}

TEST(ParallelFor, CallerOutsideThePoolIsHelpedByItsFreeThreads)
{
    platform::ThreadPool pool(3);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    // Iterations that wait for each other can only all arrive when helpers run beside the
    // caller (each gives up after a while, so a loop without helpers ends too).
    std::atomic<int> arrived{0};
    parallelFor(
        3,
        [&](std::size_t) {
            ++arrived;
            (void)test::waitUntil([&] { return arrived.load() == 3; });
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        },
        3, pool);
    EXPECT_EQ(threads.size(), 3u);
    EXPECT_TRUE(threads.count(std::this_thread::get_id()));
}
