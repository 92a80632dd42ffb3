/*
 * Drives the footer's progress state through injected callbacks and one-shot timers. creep_ is one
 * reusable timer that start, runIndeterminate, finish and fail all cancel. Each finish gets its
 * own timer in holds_, so overlapping finishes never cancel one another's hide. Every change of
 * value_ or label_ here ends by calling changed_.
 */
#include "controllers/data_viewer_progress.h"

#include "controllers/data_viewer_layout.h"

#include <algorithm>

namespace formloom {

using data_viewer_layout::clampProgress;

DataViewerProgress::DataViewerProgress(std::function<bool()> stillShown, std::function<void()> changed,
                                       OneShotTimer::Factory timers)
    : stillShown_(std::move(stillShown)), changed_(std::move(changed)),
      timers_(OneShotTimer::orDefault(std::move(timers))), creep_(timers_())
{}

void DataViewerProgress::start(const QString& label, double value)
{
    // Unlike set, start does not consult stillShown_, so it always stores the new label and value.
    creep_->cancel();
    label_ = label;
    value_ = clampProgress(value);
    changed_();
}

void DataViewerProgress::set(double value, const std::optional<QString>& label)
{
    // On a screen no longer shown, both the value and the label are dropped and changed_ is not
    // called.
    if (!stillShown_())
        return;
    value_ = clampProgress(value);
    if (label)
        label_ = *label;
    changed_();
}

void DataViewerProgress::runIndeterminate(double target)
{
    creep_->cancel();
    creep_->start(kCreepTickMs, [this, target] { creepTick(target); });
}

void DataViewerProgress::creepTick(double target)
{
    // The timer keeps ticking past the target until something cancels it.
    creep_->start(kCreepTickMs, [this, target] { creepTick(target); });
    // The creep only advances a value that exists; while the bar is hidden the ticks keep running
    // but change nothing.
    if (stillShown_() && value_ && *value_ < target)
        set(data_viewer_layout::creepStep(*value_, target));
}

void DataViewerProgress::finish(const QString& label, std::function<void()> then)
{
    creep_->cancel();
    set(1.0, label);
    // A fresh timer for each finish; the callback captures its raw pointer to find and remove its
    // own entry in holds_.
    std::unique_ptr<OneShotTimer> hold = timers_();
    OneShotTimer* const timer = hold.get();
    holds_.push_back(std::move(hold));
    timer->start(kFinishHoldMs, [this, timer, then = std::move(then)] {
        if (stillShown_()) {
            value_.reset();
            label_.reset();
            changed_();
        }
        // The timer is dropped later: this callback is still running inside it.
        auto it = std::find_if(holds_.begin(), holds_.end(), [timer](const auto& h) { return h.get() == timer; });
        // done owns the timer, and with it this lambda and the captured then, until the callback
        // returns, so then still runs from live captures.
        std::unique_ptr<OneShotTimer> done = std::move(*it);
        holds_.erase(it);
        if (then)
            then();
        (void)done;
    });
}

void DataViewerProgress::fail()
{
    // The creep is cancelled even when the screen is gone; only the hide depends on stillShown_.
    creep_->cancel();
    if (!stillShown_())
        return;
    value_.reset();
    label_.reset();
    changed_();
}

} // namespace formloom
