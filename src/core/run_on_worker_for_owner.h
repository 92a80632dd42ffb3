#pragma once
// Background work whose result goes back to an owner on the UI thread, for owners that may
// go first (a window closed while its work runs). The worker posts the result through the
// application object, which outlives every owner, and it is dropped there when the owner
// has gone, so nothing on the worker thread ever touches the owner or one of its objects.
// The worker shares no future with the UI thread: it hands over the result itself.
#include "core/background_worker.h"

#include <QCoreApplication>

#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <type_traits>
#include <utility>

namespace formloom {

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

// Starts `work` on a worker (runOnWorker, named `debugName`) and calls `done` with its
// WorkerOutcome on the UI thread, unless `owner` has expired by then. When no worker can be
// had, `work` runs on the calling thread now and `done` still follows later, never inside
// this call. `work` and `done` must be copyable.
template <typename Work, typename Done>
void runOnWorkerForOwner(std::weak_ptr<const void> owner, Work work, QString debugName, Done done)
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
        runOnWorker(runAndHandBack, std::move(debugName)); // a copy: it may still run here
    } catch (const std::system_error&) {
        runAndHandBack();
    }
}

} // namespace formloom
