/*
 * Runs appended steps one at a time through a shared queue. append queues a step and calls
 * runNext, which starts waiting steps until one is left running. Each step's finish callback
 * clears running, tells onFinished, then calls runNext for the next step.
 */
#include "core/step_chain.h"

#include <utility>

namespace formloom {

struct StepChain::Queue {
    struct Entry {
        Step step;
        Finish onFinished;
    };
    std::deque<Entry> waiting;
    bool running = false;
    // Set while runNext loops, so a step that finishes inside its own start does not recurse.
    bool draining = false;
    bool closed = false; // the chain has gone
};

StepChain::StepChain() : queue_(std::make_shared<Queue>()) {}

StepChain::~StepChain()
{
    queue_->closed = true;
}

void StepChain::append(Step step, Finish onFinished)
{
    queue_->waiting.push_back({std::move(step), std::move(onFinished)});
    runNext(queue_);
}

bool StepChain::idle() const
{
    return !queue_->running && queue_->waiting.empty();
}

void StepChain::runNext(std::shared_ptr<Queue> queue)
{
    if (queue->draining || queue->closed)
        return;
    queue->draining = true;
    // A step that finishes inside its own start clears running here, so this loop starts the next
    // step instead of runNext recursing.
    while (!queue->closed && !queue->running && !queue->waiting.empty()) {
        Queue::Entry entry = std::move(queue->waiting.front());
        queue->waiting.pop_front();
        queue->running = true;
        // Kept per step, so a second call of the same finish is ignored.
        auto finished = std::make_shared<bool>(false);
        std::weak_ptr<Queue> weak = queue;
        entry.step([weak, finished, onFinished = std::move(entry.onFinished)](const Outcome& outcome) {
            const auto alive = weak.lock();
            if (!alive || alive->closed || *finished)
                return;
            *finished = true;
            alive->running = false;
            if (onFinished)
                onFinished(outcome);
            runNext(alive);
        });
    }
    queue->draining = false;
}

} // namespace formloom
