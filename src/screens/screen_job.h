#pragma once
// Background work for a screen, in one flat step: the job runs on the worker pool with a
// feedback object of its own, and its outcome comes back on the screen's thread, shown only
// while the screen still is. Hiding or destroying the screen cancels the job, so work that
// nobody will see stops early instead of running to its end.
#include "core/background_worker.h"
#include "core/feedback.h"

#include <QFuture>
#include <QObject>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace formloom {

// What a screen does once its job has ended, on the screen's thread. Nothing runs once the
// screen is destroyed.
template <typename Result>
struct ScreenJobSteps {
    // Always, first: clears what the screen shows of the job (a progress dialog).
    std::function<void()> ended;
    // Only while the screen is still shown: the job's result, or why it failed.
    std::function<void(Result)> succeeded;
    std::function<void(const std::exception&)> failed;
};

// An object, owned by `screen`, that cancels `feedback` when the screen, or a widget it is
// in, is hidden (a minimised window still counts as shown) or when the object is destroyed
// (with the screen, or once the job is over).
QObject* watchScreenForJob(QWidget* screen, std::shared_ptr<Feedback> feedback);

// Runs `work(feedback)` on `executor`, then the steps; `stillShown` tells whether the screen
// is still shown.
template <typename Work>
void runScreenJob(QWidget* screen, std::function<bool()> stillShown, Work work,
                  ScreenJobSteps<std::invoke_result_t<Work&, Feedback&>> steps,
                  platform::Executor& executor = platform::ThreadPool::processPool())
{
    using Result = std::invoke_result_t<Work&, Feedback&>;
    auto feedback = std::make_shared<Feedback>();
    QObject* watch = watchScreenForJob(screen, feedback);
    runOnWorkerForOwner(
        lifetimeTokenOf(watch), [work = std::move(work), feedback]() mutable { return work(*feedback); }, {},
        [watch, stillShown = std::move(stillShown), steps = std::move(steps)](WorkerOutcome<Result>& outcome) {
            watch->deleteLater();
            steps.ended();
            if (!stillShown())
                return;
            std::optional<Result> result;
            try {
                result.emplace(outcome.take());
            } catch (const std::exception& failure) {
                steps.failed(failure);
                return;
            }
            steps.succeeded(std::move(*result));
        },
        executor);
}

} // namespace formloom
