#pragma once
// Short-lived worker threads that run one function and hand its result back through a
// future. The function owns whatever it captured; the worker shares nothing else with the
// thread that started it.
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <exception>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace formloom {

// Names the calling thread for debuggers: its QThread's object name, and the system's
// thread name as far as the system's length limit allows.
void nameCurrentThread(const QString& debugName);

// Runs `work` on a fresh detached thread named `debugName`. The future holds the result,
// or the exception when the thread cannot be started or `work` throws.
template <typename Work>
QFuture<std::invoke_result_t<Work&>> runOnNamedWorker(QString debugName, Work work)
{
    using Result = std::invoke_result_t<Work&>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    try {
        std::thread([promise, debugName = std::move(debugName), work = std::move(work)]() mutable {
            try {
                nameCurrentThread(debugName);
                promise->addResult(work());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }).detach();
    } catch (...) {
        // No thread could be made (std::system_error); the work never ran.
        promise->setException(std::current_exception());
        promise->finish();
    }
    return future;
}

// Runs `work` on a named worker; when the worker cannot be started or fails for any
// reason, runs `fallback` instead on the thread of `context`. The future holds the result
// of whichever ran last, or the fallback's exception, and finishes through the event loop
// of `context`'s thread (so that thread must not block waiting for it); it is cancelled
// when `context` is destroyed first.
template <typename Work, typename Fallback>
QFuture<std::invoke_result_t<Work&>> runOnWorkerWithFallback(QString debugName, Work work, QObject* context,
                                                             Fallback fallback)
{
    return runOnNamedWorker(std::move(debugName), std::move(work)).onFailed(context, std::move(fallback));
}

} // namespace formloom
