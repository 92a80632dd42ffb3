#pragma once
// Runs one function on a thread of the worker pool and hands its result back, either
// through a QFuture (for callers that wait or chain on a worker) or to an owner on the UI
// thread (runOnWorkerForOwner, which the UI-facing helpers below build on).
//
// The function gets its input by value and shares nothing with the caller; its result is
// moved out and a failure it throws is carried along and rethrown where the result is taken.
//
// Results for the UI thread are posted through the application object, which outlives every
// owner, and dropped there when the owner has gone: nothing on the worker thread ever
// touches the owner or one of its objects, and no continuation bound to an object that is
// being destroyed can race with its destruction.
#include "platform/threads/thread_pool.h"

#include <QCoreApplication>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace formloom {

// Starts `work` on a thread of `executor`, named `debugName` while it runs when one is
// given, and returns the future of its result. Throws std::system_error when the executor
// has no thread at all to give.
template <typename Work>
auto runOnWorker(Work work, QString debugName = {}, platform::Executor& executor = platform::ThreadPool::processPool())
    -> QFuture<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    // Shared so the task stays copyable, as the executor's tasks are.
    struct Job {
        QPromise<Result> promise;
        Work work;
    };
    auto job = std::make_shared<Job>(Job{QPromise<Result>(), std::move(work)});
    QFuture<Result> future = job->promise.future();
    job->promise.start();
    executor.start(
        [job] {
            try {
                if constexpr (std::is_void_v<Result>)
                    job->work();
                else
                    job->promise.addResult(job->work());
            } catch (...) {
                job->promise.setException(std::current_exception());
            }
            job->promise.finish();
        },
        debugName);
    return future;
}

// What a job gave: its result, or the failure it threw.
template <typename Result>
class WorkerOutcome {
public:
    // The result, moved out; rethrows the job's failure instead when it failed.
    Result take()
    {
        if (failure_)
            std::rethrow_exception(failure_);
        return std::move(*value_);
    }

    // Whether the job threw.
    bool failed() const { return failure_ != nullptr; }

    // Runs `work` and keeps what it gave.
    template <typename Work>
    static std::shared_ptr<WorkerOutcome> of(Work& work)
    {
        auto outcome = std::make_shared<WorkerOutcome>();
        try {
            outcome->value_.emplace(work());
        } catch (...) {
            outcome->failure_ = std::current_exception();
        }
        return outcome;
    }

private:
    std::optional<Result> value_;
    std::exception_ptr failure_;
};

// Starts `work` on a thread of `executor` (named `debugName`) and calls `done` with its
// WorkerOutcome on the UI thread, unless `owner` has expired by then. When no thread can be
// had, `work` runs on the calling thread now and `done` still follows later, never inside
// this call. `work` and `done` must be copyable.
template <typename Work, typename Done>
void runOnWorkerForOwner(std::weak_ptr<const void> owner, Work work, QString debugName, Done done,
                         platform::Executor& executor = platform::ThreadPool::processPool())
{
    using Result = std::invoke_result_t<Work&>;
    auto runAndHandBack = [owner = std::move(owner), work, done]() mutable {
        std::shared_ptr<WorkerOutcome<Result>> outcome = WorkerOutcome<Result>::of(work);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [owner, done, outcome]() mutable {
                if (const auto alive = owner.lock())
                    done(*outcome);
            },
            Qt::QueuedConnection);
    };
    try {
        runOnWorker(runAndHandBack, std::move(debugName), executor); // a copy: it may still run here
    } catch (const std::system_error&) {
        runAndHandBack();
    }
}

// A token that lives exactly as long as `object`, for runOnWorkerForOwner's owner: it is
// released on `object`'s thread when `object` is destroyed.
std::weak_ptr<const void> lifetimeTokenOf(QObject* object);

// Runs `work` on a thread of `executor` named `debugName`; when no thread can be had or
// `work` fails for any reason, runs `retry` instead on the UI thread. The future holds the
// result of whichever ran last, or the retry's failure. It finishes through the UI thread's
// event loop (which must therefore not block waiting for it) and is cancelled when `context`
// is destroyed first.
template <typename Work, typename Retry>
auto runOnWorkerWithRetry(Work work, QString debugName, QObject* context, Retry retry,
                          platform::Executor& executor = platform::ThreadPool::processPool())
    -> QFuture<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    // Dropping the last copy of the promise unfinished (the context went first) cancels it.
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    runOnWorkerForOwner(
        lifetimeTokenOf(context), std::move(work), std::move(debugName),
        [promise, retry](WorkerOutcome<Result>& outcome) mutable {
            try {
                promise->addResult(outcome.failed() ? retry() : outcome.take());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        },
        executor);
    return future;
}

} // namespace formloom
