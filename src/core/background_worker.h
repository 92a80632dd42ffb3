#pragma once
// Runs one function on a thread of the worker pool and hands its result back through a
// QFuture, which a screen can continue on its own thread (QFuture::then with a context).
//
// The function gets its input by value and shares nothing with the caller; its result is
// moved into the future (take it with QFuture::takeResult) and a failure it throws is
// carried by the future and rethrown where the result is taken.
#include "platform/threads/thread_pool.h"

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <memory>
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

// Runs `work` on a thread of `executor` named `debugName`; when no thread can be had or
// `work` fails for any reason, runs `retry` instead on the thread of `context`. The future
// holds the result of whichever ran last, or the retry's failure. It finishes through the
// event loop of `context`'s thread (which must therefore not block waiting for it) and is
// cancelled when `context` is destroyed first. `retry` is copied into the continuation.
template <typename Work, typename Retry>
auto runOnWorkerWithRetry(Work work, QString debugName, QObject* context, Retry retry,
                          platform::Executor& executor = platform::ThreadPool::processPool())
    -> QFuture<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    QFuture<Result> onWorker;
    try {
        onWorker = runOnWorker(std::move(work), std::move(debugName), executor);
    } catch (const std::system_error&) {
        // No thread to be had: the calling thread does the work now.
        try {
            return QtFuture::makeReadyFuture(retry());
        } catch (...) {
            return QtFuture::makeExceptionalFuture<Result>(std::current_exception());
        }
    }
    return onWorker.onFailed(context, std::move(retry));
}

} // namespace formloom
