/*
 * Stores progress clamped into 0..1, dropping NaN, which std::clamp would pass through.
 */
#include "core/feedback.h"

#include <algorithm>
#include <cmath>

namespace formloom {

void Feedback::setProgress(double fraction) noexcept
{
    if (std::isnan(fraction))
        return;
    progress_.store(std::clamp(fraction, 0.0, 1.0), std::memory_order_relaxed);
}

} // namespace formloom
