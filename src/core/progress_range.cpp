/*
 * Derives equal-step shares of a range and reports unit counts after checking for cancellation.
 */
#include "core/progress_range.h"

namespace formloom {

ProgressRange ProgressRange::step(std::size_t index, std::size_t count) const
{
    if (count == 0)
        return *this;
    // Step 1 of 4 covers fractions 0.25 to 0.5 of this range.
    return part(double(index) / double(count), double(index + 1) / double(count));
}

void ProgressRange::checkpoint(std::size_t done, std::size_t total) const
{
    if (feedback_ == nullptr)
        return;
    feedback_->throwIfCanceled();
    // A zero total reports the step as fully done.
    report(total == 0 ? 1.0 : double(done) / double(total));
}

} // namespace formloom
