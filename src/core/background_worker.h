#pragma once
// Runs one function on a short-lived thread of its own and hands its result back through a
// QFuture, which a screen can continue on its own thread (QFuture::then with a context).
//
// The function gets its input by value and shares nothing with the caller; its result is
// moved into the future (take it with QFuture::takeResult) and a failure it throws is
// carried by the future and rethrown where the result is taken.
#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

namespace formloom {

namespace detail {

// Linux keeps at most 15 bytes of a thread's name; the rest is cut off.
inline void nameCurrentThread(const QString& name)
{
    if (name.isEmpty())
        return;
    QByteArray utf8 = name.toUtf8();
    utf8.truncate(15);
    pthread_setname_np(pthread_self(), utf8.constData());
}

} // namespace detail

// Starts `work` on a fresh thread, named `debugName` when one is given, and returns the
// future of its result.
template <typename Work>
auto runOnWorker(Work work, QString debugName = {}) -> QFuture<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    QPromise<Result> promise;
    QFuture<Result> future = promise.future();
    promise.start();
    std::thread([promise = std::move(promise), work = std::move(work), debugName = std::move(debugName)]() mutable {
        detail::nameCurrentThread(debugName);
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
        promise.finish();
    }).detach();
    return future;
}

// Runs `work` on a fresh thread named `debugName`; when that thread cannot be started or
// `work` fails for any reason, runs `retry` instead on the thread of `context`. The future
// holds the result of whichever ran last, or the retry's failure. It finishes through the
// event loop of `context`'s thread (which must therefore not block waiting for it) and is
// cancelled when `context` is destroyed first. `retry` is copied into the continuation.
template <typename Work, typename Retry>
auto runOnWorkerWithRetry(Work work, QString debugName, QObject* context, Retry retry)
    -> QFuture<std::invoke_result_t<Work&>>
{
    using Result = std::invoke_result_t<Work&>;
    QFuture<Result> onWorker;
    try {
        onWorker = runOnWorker(std::move(work), std::move(debugName));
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
