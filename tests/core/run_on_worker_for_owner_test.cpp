/*
 * Tests runOnWorkerForOwner, which runs work on another thread and delivers the WorkerOutcome on
 * the calling thread's event loop, but only while the owner is alive. take() returns the value or
 * rethrows the work's exception. runOnWorkerWithRetry's future is checked for cancellation once
 * its context object is destroyed.
 */
#include "core/background_worker.h"

#include "support/core_event_loop_test.h"
#include "support/process_events.h"

#include <QThread>

#include <memory>
#include <stdexcept>

using namespace formloom;
using test::processEventsUntil;

using RunOnWorkerForOwner = test::CoreEventLoopTest;

TEST_F(RunOnWorkerForOwner, HandsTheResultOrTheFailureBackOnTheCallersThread)
{
    auto owner = std::make_shared<int>(0);
    QThread* const caller = QThread::currentThread();
    QThread* workedOn = nullptr;
    QThread* doneOn = nullptr;
    int result = 0;
    runOnWorkerForOwner(
        owner,
        [&workedOn] {
            workedOn = QThread::currentThread();
            return 41;
        },
        QStringLiteral("owner test"),
        [&](WorkerOutcome<int>& finished) {
            doneOn = QThread::currentThread();
            // take() gives 41, so result becomes 42.
            result = finished.take() + 1;
        });
    // The outcome is posted to the caller's event loop, so nothing is delivered before events are
    // processed.
    EXPECT_EQ(result, 0); // never inside the call
    ASSERT_TRUE(processEventsUntil([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_NE(workedOn, caller);
    EXPECT_EQ(doneOn, caller);

    QString failure;
    runOnWorkerForOwner(
        owner, []() -> int { throw std::runtime_error("no room"); }, QString(),
        [&](WorkerOutcome<int>& finished) {
            try {
                // take() rethrows the exception thrown on the worker, here a std::runtime_error.
                finished.take();
            } catch (const std::runtime_error& e) {
                failure = QString::fromUtf8(e.what());
            }
        });
    ASSERT_TRUE(processEventsUntil([&] { return !failure.isEmpty(); }));
    EXPECT_EQ(failure, QStringLiteral("no room"));
}

TEST_F(RunOnWorkerForOwner, DropsTheResultOfAnOwnerThatHasGone)
{
    auto owner = std::make_shared<int>(0);
    // Every copy of `done` holds the token; once the token is alone again, the result has
    // been handed back and dropped.
    auto token = std::make_shared<int>(0);
    bool done = false;
    runOnWorkerForOwner(
        owner, [] { return 1; }, QString(), [&done, token](WorkerOutcome<int>&) { done = true; });
    // The owner is gone before any event runs, so the outcome is dropped without calling done.
    owner.reset();
    // use_count returns to 1 only once every copy of the callback has been destroyed.
    ASSERT_TRUE(processEventsUntil([&] { return token.use_count() == 1; }));
    EXPECT_FALSE(done);
}

TEST_F(RunOnWorkerForOwner, ARetryFutureIsCancelledWhenItsContextGoesFirst)
{
    auto context = std::make_unique<QObject>();
    QFuture<int> future = runOnWorkerWithRetry([] { return 1; }, QString(), context.get(), [] { return 2; });
    // Destroying the context before the future finishes leaves the future finished and canceled.
    context.reset();
    ASSERT_TRUE(processEventsUntil([&] { return future.isFinished(); }));
    EXPECT_TRUE(future.isCanceled());
}
