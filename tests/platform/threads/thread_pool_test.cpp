/*
 * Checks that a bounded thread pool never runs more tasks at once than its bound, that a task's
 * thread carries the task's name while it runs and the pool's idle name otherwise, and that
 * destroying the pool waits for every queued task. HeldTasks hands out tasks that all block on one
 * shared future, so the test can fill the pool, probe it while it is full, then free every task
 * with one call to release. release may be called only once, because a promise's value can be set
 * only once.
 */
#include "platform/threads/thread_name.h"
#include "platform/threads/thread_pool.h"

#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <vector>

using formloom::platform::currentThreadName;
using formloom::platform::ThreadPool;
using formloom::test::waitUntil;

namespace {

// Tasks that hold their thread until released, counting how many hold one at a time.
class HeldTasks {
public:
    HeldTasks() : gate_(release_.get_future().share()) {}

    std::function<void()> task()
    {
        return [this] {
            // holding_ is raised before peak_ is updated, so peak_ records the largest number held
            // together. On failure compare_exchange_weak reloads seen, and the loop stops once
            // another thread has stored a value at least as large: for example, now 2 with seen 1
            // stores 2.
            const int now = ++holding_;
            int seen = peak_.load();
            while (now > seen && !peak_.compare_exchange_weak(seen, now)) {
            }
            {
                std::lock_guard lock(mutex_);
                names_.push_back(currentThreadName());
            }
            // Every task waits on the same shared future, so the single set_value in release frees
            // all of them at once.
            gate_.wait();
            --holding_;
            ++finished_;
        };
    }
    void release() { release_.set_value(); }

    int holding() const { return holding_; }
    int peak() const { return peak_; }
    int finished() const { return finished_; }
    std::vector<QString> names()
    {
        std::lock_guard lock(mutex_);
        std::vector<QString> sorted = names_;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }

private:
    std::promise<void> release_;
    std::shared_future<void> gate_;
    std::atomic<int> holding_{0};
    std::atomic<int> peak_{0};
    std::atomic<int> finished_{0};
    std::mutex mutex_;
    std::vector<QString> names_;
};

} // namespace

TEST(ThreadPool, RunsAtMostItsBoundAtOnceEachTaskUnderItsName)
{
    HeldTasks held;
    {
        ThreadPool pool(2);
        EXPECT_EQ(pool.maxThreadCount(), 2u);
        for (const char* name : {"task a", "task b", "task c", "task d", "a long name cut at fifteen bytes"})
            pool.start(held.task(), QString::fromLatin1(name));
        // With a bound of 2 and five tasks started, two run and hold their threads while the other
        // three stay queued until release.
        ASSERT_TRUE(waitUntil([&] { return held.holding() == 2; }));
        // A free thread is asked for now or not at all.
        std::atomic<bool> ranEarly{false};
        // tryStartNow gives false while both threads are held, and ranEarly staying false later
        // shows that the refused task was not queued either.
        EXPECT_FALSE(pool.tryStartNow([&ranEarly] { ranEarly = true; }));
        held.release();
        ASSERT_TRUE(waitUntil([&] { return held.finished() == 5; }));
        EXPECT_EQ(held.peak(), 2);
        EXPECT_FALSE(ranEarly);

        // Between tasks, and for a task without a name, the thread carries the pool's name.
        std::promise<QString> unnamed;
        pool.start([&unnamed] { unnamed.set_value(currentThreadName()); });
        EXPECT_EQ(unnamed.get_future().get(), QString::fromLatin1(ThreadPool::kIdleThreadName));

        // Once a thread is idle again, a task asked to start now does.
        std::promise<QString> helper;
        ASSERT_TRUE(waitUntil([&] {
            return pool.tryStartNow([&helper] { helper.set_value(currentThreadName()); }, QStringLiteral("helper"));
        }));
        EXPECT_EQ(helper.get_future().get(), QStringLiteral("helper"));
    }
    // The names are sorted, so the order in which tasks ran does not matter. The fifth name is
    // expected cut to its first fifteen bytes.
    EXPECT_EQ(held.names(),
              (std::vector<QString>{QStringLiteral("a long name cut"), QStringLiteral("task a"),
                                    QStringLiteral("task b"), QStringLiteral("task c"), QStringLiteral("task d")}));
}

TEST(ThreadPool, EndsOnlyAfterTheTasksQueued)
{
    std::atomic<int> ran{0};
    {
        ThreadPool pool(1);
        for (int i = 0; i < 20; ++i)
            pool.start([&ran] { ++ran; });
    }
    // Leaving the block destroys the one-thread pool, which must first run all 20 queued tasks, so
    // ran is read only after they have finished.
    EXPECT_EQ(ran.load(), 20);
}
