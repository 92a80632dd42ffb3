#pragma once
// Asynchronous steps run one after another, each once every step appended before it has
// finished, so their effects arrive in the order the steps were made. A step that fails
// fails alone: the steps after it still run.
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace formloom {

class StepChain {
public:
    // How a step ended: nothing when it succeeded, else its failure's message.
    using Outcome = std::optional<QString>;
    // Called exactly once by a step when it has finished (possibly inside the step itself).
    using Finish = std::function<void(const Outcome& outcome)>;
    // Starts the step's work; it calls `finish` when the work is done.
    using Step = std::function<void(Finish finish)>;

    StepChain();
    // Steps not yet started never start; a running step's late finish is ignored.
    ~StepChain();
    StepChain(const StepChain&) = delete;
    StepChain& operator=(const StepChain&) = delete;

    // Appends `step`; `onFinished` (when given) hears how it ended.
    void append(Step step, Finish onFinished = {});
    // True when no step is running or waiting.
    bool idle() const;

private:
    struct Queue;
    static void runNext(std::shared_ptr<Queue> queue); // by value: a step may destroy the chain

    std::shared_ptr<Queue> queue_;
};

} // namespace formloom
