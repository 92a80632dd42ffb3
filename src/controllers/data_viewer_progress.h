#pragma once
// The progress shown in a Data Viewer's footer: a value in [0, 1] with a label, or none.
// Operations start, move, creep (every 90 ms towards a target), finish (100 % held for
// 700 ms) and fail; what follows a wait happens only while the screen is still shown.
// Operations running interleaved share it, each new start cancelling the creep.
#include "core/one_shot_timer.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace formloom {

class DataViewerProgress {
public:
    static constexpr int kCreepTickMs = 90;
    static constexpr int kFinishHoldMs = 700;

    // `stillShown` tells whether the screen is still shown; `changed` runs after every change
    // of value or label; timers come from `timers` (the event loop's when not set).
    DataViewerProgress(std::function<bool()> stillShown, std::function<void()> changed,
                       OneShotTimer::Factory timers = {});

    // The value shown, or none when the bar is hidden.
    std::optional<double> value() const { return value_; }
    // The label beside the bar, or none (the status line is shown there then).
    const std::optional<QString>& label() const { return label_; }
    // Whether a creep is running.
    bool isCreeping() const { return creep_->isPending(); }

    // Cancels the creep; shows `label` at `value`.
    void start(const QString& label, double value);
    // While the screen is shown: moves to `value` and, when given, to `label`.
    void set(double value, const std::optional<QString>& label = std::nullopt);
    // Cancels the creep and starts a new one towards `target`.
    void runIndeterminate(double target);
    // Cancels the creep, shows 100 % with `label`, and 700 ms later, while the screen is
    // shown, hides the bar; `then` runs after that wait (whether shown or not).
    void finish(const QString& label, std::function<void()> then);
    // Cancels the creep and, while the screen is shown, hides the bar.
    void fail();
    // Cancels the creep (the screen goes away).
    void cancelCreep() { creep_->cancel(); }

private:
    void creepTick(double target);

    std::function<bool()> stillShown_;
    std::function<void()> changed_;
    OneShotTimer::Factory timers_;
    std::unique_ptr<OneShotTimer> creep_;
    // One hold per finish still waiting; finishes may overlap.
    std::vector<std::unique_ptr<OneShotTimer>> holds_;
    std::optional<double> value_;
    std::optional<QString> label_;
};

} // namespace formloom
