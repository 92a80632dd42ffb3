#include "core/work_ahead.h"

#include "platform/threads/thread_pool.h"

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

namespace {

// An executor that never has a thread free.
class NoFreeThread final : public platform::Executor {
public:
    void start(std::function<void()>, const QString& = {}) override { throw std::logic_error("not used"); }
    bool tryStartNow(std::function<void()>, const QString& = {}) override { return false; }
    std::size_t maxThreadCount() const override { return 0; }
};

void pause(std::size_t micros)
{
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Whether `done` comes true within two seconds.
template <typename Done>
bool waitForValue(Done done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        pause(1000);
    return done();
}

} // namespace

TEST(WorkAhead, ResultsComeBackInOrderOnThreadsOrOnTheTakerAlone)
{
    platform::ThreadPool pool(4);
    NoFreeThread none;
    for (platform::Executor* executor : {static_cast<platform::Executor*>(&pool), static_cast<platform::Executor*>(&none)}) {
        SCOPED_TRACE(executor == &pool ? "pool" : "no thread free");
        const std::thread::id taker = std::this_thread::get_id();
        std::atomic<int> onOthers{0};
        WorkAhead<int> ahead(8, 4, *executor);
        // Items of uneven length, queued while results are taken: each taken in queue order.
        int taken = 0;
        for (int i = 0; i < 200; ++i) {
            ahead.push([i, taker, &onOthers] {
                pause((i * 7919) % 300);
                if (std::this_thread::get_id() != taker)
                    ++onOthers;
                return i * i;
            });
            if (ahead.pending() > 16) {
                ASSERT_EQ(ahead.takeNext(), taken * taken);
                ++taken;
            }
        }
        while (ahead.pending() > 0) {
            ASSERT_EQ(ahead.takeNext(), taken * taken);
            ++taken;
        }
        EXPECT_EQ(taken, 200);
        if (executor == &none)
            EXPECT_EQ(onOthers.load(), 0);
        else
            EXPECT_GT(onOthers.load(), 0);
    }
}

TEST(WorkAhead, NoItemBeginsBeyondTheWindowPastTheOldestNotTaken)
{
    platform::ThreadPool pool(6);
    constexpr std::size_t kWindow = 3;
    // Counted as taken from the moment its take begins, so a thread woken as the take ends
    // never sees an old count.
    std::atomic<std::size_t> takenCount{0};
    std::atomic<bool> beyond{false};
    WorkAhead<std::size_t> ahead(kWindow, 6, pool);
    for (std::size_t i = 0; i < 60; ++i) {
        ahead.push([i, &takenCount, &beyond] {
            if (i >= takenCount.load() + kWindow)
                beyond = true;
            pause(200);
            return i;
        });
    }
    for (std::size_t i = 0; i < 60; ++i) {
        takenCount = i + 1;
        ASSERT_EQ(ahead.takeNext(), i);
    }
    EXPECT_FALSE(beyond.load());
}

TEST(WorkAhead, AFailureComesBackAtItsTurnAndTheItemsAfterItStillRun)
{
    platform::ThreadPool pool(4);
    WorkAhead<std::string> ahead(4, 4, pool);
    for (int i = 0; i < 6; ++i) {
        ahead.push([i]() -> std::string {
            if (i == 2)
                throw std::runtime_error("item 2 failed");
            return std::to_string(i);
        });
    }
    EXPECT_EQ(ahead.takeNext(), "0");
    EXPECT_EQ(ahead.takeNext(), "1");
    try {
        ahead.takeNext();
        ADD_FAILURE() << "the failure of item 2 was not rethrown";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "item 2 failed");
    }
    EXPECT_EQ(ahead.takeNext(), "3");
    EXPECT_EQ(ahead.pending(), 2u);
}

TEST(WorkAhead, CancelingOrLeavingEarlyDropsWhatHasNotBegunAndWaitsForTheRest)
{
    platform::ThreadPool pool(4);
    // Canceled with items queued: the ones begun finish before cancel returns (they touch the
    // caller's counters), none of the others begins after, and work queued later is done.
    {
        std::atomic<int> begun{0};
        std::atomic<int> finished{0};
        WorkAhead<int> ahead(4, 4, pool);
        for (int i = 0; i < 40; ++i) {
            ahead.push([&] {
                ++begun;
                pause(2000);
                ++finished;
                return 0;
            });
        }
        pause(500);
        ahead.cancel();
        const int begunAtStop = begun.load();
        EXPECT_EQ(finished.load(), begunAtStop);
        EXPECT_LE(begunAtStop, 4);
        pause(5000);
        EXPECT_EQ(begun.load(), begunAtStop);
        EXPECT_EQ(ahead.pending(), 0u);
        ahead.push([] { return 7; });
        ahead.push([] { return 8; });
        EXPECT_EQ(ahead.takeNext(), 7);
        EXPECT_EQ(ahead.takeNext(), 8);
    }
    // A taker that leaves after a few results: the queue's end waits for the items being done,
    // which write into memory the caller owns.
    {
        auto written = std::make_unique<std::vector<int>>(30, 0);
        {
            WorkAhead<int> ahead(8, 4, pool);
            for (int i = 0; i < 30; ++i) {
                ahead.push([i, &written] {
                    pause(1000);
                    (*written)[std::size_t(i)] = 1;
                    return i;
                });
            }
            EXPECT_EQ(ahead.takeNext(), 0);
            EXPECT_EQ(ahead.takeNext(), 1);
        }
        // Nothing runs on after the queue is gone: the vector can go at once.
        const std::vector<int> seen = *written;
        written.reset();
        pause(3000);
        int done = 0;
        for (int flag : seen)
            done += flag;
        EXPECT_GE(done, 2);
        EXPECT_LE(done, 2 + 8);
    }
}

TEST(WorkAhead, TheQueuerMayDoWaitingItemsAndThreadsHelpElsewhereFirst)
{
    // With no thread free, the queuing side does the oldest waiting items itself without
    // taking their results, which still come back in order.
    {
        NoFreeThread none;
        WorkAhead<int> ahead(2, 4, none);
        for (int i = 0; i < 5; ++i)
            ahead.push([i] { return i; });
        EXPECT_EQ(ahead.waiting(), 5u);
        EXPECT_TRUE(ahead.doNextWaiting());
        EXPECT_TRUE(ahead.doNextWaiting());
        EXPECT_TRUE(ahead.doNextWaiting());
        EXPECT_EQ(ahead.waiting(), 2u);
        EXPECT_EQ(ahead.pending(), 5u);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ahead.takeNext(), i);
        EXPECT_FALSE(ahead.doNextWaiting());
    }
    // Borrowed threads do the more urgent work while there is some, then the items.
    {
        // Before the pool: a borrowed thread may ask for urgent work until the pool has ended.
        std::atomic<int> urgent{40};
        platform::ThreadPool pool(3);
        WorkAhead<int> ahead(8, 3, pool, [&urgent] {
            if (urgent.load() <= 0)
                return false;
            --urgent;
            pause(100);
            return true;
        });
        for (int i = 0; i < 6; ++i) {
            ahead.push([] { return 1; });
        }
        // The taker does items itself meanwhile; the helpers only once the urgent work is gone.
        int sum = 0;
        while (ahead.pending() > 0)
            sum += ahead.takeNext();
        EXPECT_EQ(sum, 6);
        EXPECT_TRUE(waitForValue([&] { return urgent.load() <= 0; }));
    }
}
