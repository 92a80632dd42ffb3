#pragma once
// One step's share of a long operation's feedback: the step reports how far it has come in
// its own terms (0 to 1) and the feedback gets the matching value of the whole operation.
// It also passes the cancel request on. A range without feedback reports nowhere and is
// never cancelled. A small value, handed to each step by copy.
#include "core/feedback.h"

#include <cstddef>

namespace formloom {

class ProgressRange {
public:
    ProgressRange() = default;
    // The share [begin, end] of `feedback`'s progress (none when `feedback` is null); a
    // feedback given where a range is taken stands for the whole of it.
    ProgressRange(Feedback* feedback, double begin = 0.0, double end = 1.0)
        : feedback_(feedback), begin_(begin), end_(end)
    {}

    // The share [from, to] of this range, both given as fractions of it.
    ProgressRange part(double from, double to) const { return ProgressRange(feedback_, at(from), at(to)); }
    // The share of step `index` (from 0) of `count` equal steps.
    ProgressRange step(std::size_t index, std::size_t count) const;

    // Records that the step is `fraction` done.
    void report(double fraction) const
    {
        if (feedback_ != nullptr)
            feedback_->setProgress(at(fraction));
    }
    // Stops the step with OperationCancelledError once the operation is cancelled, else
    // records that `done` of `total` units of it are done.
    void checkpoint(std::size_t done, std::size_t total) const;

    bool isCanceled() const { return feedback_ != nullptr && feedback_->isCanceled(); }
    // Throws OperationCancelledError once the operation is cancelled.
    void throwIfCanceled() const
    {
        if (feedback_ != nullptr)
            feedback_->throwIfCanceled();
    }

private:
    double at(double fraction) const { return begin_ + (end_ - begin_) * fraction; }

    Feedback* feedback_ = nullptr;
    double begin_ = 0.0;
    double end_ = 1.0;
};

} // namespace formloom
