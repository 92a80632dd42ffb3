/*
 * Does the placement arithmetic in 64-bit integers, scaling sizes and origins by dpi / 96.
 */
#include "host/runner/window_placement.h"

#include <algorithm>

namespace formloom::host {

namespace {

constexpr PixelSize kMinimumTrackSize{960, 600};

int64_t effectiveDpi(int dpi)
{
    return dpi > 0 ? dpi : kBaseDpi;
}

// value × dpi / 96 in exact integer arithmetic, truncated toward zero.
int64_t scaled(int64_t value, int dpi)
{
    // Multiplies before dividing, so only the final division truncates; e.g. 1440 at 144 DPI is
    // 207360 / 96 = 2160.
    return value * effectiveDpi(dpi) / kBaseDpi;
}

} // namespace

bool PixelRect::overlaps(const PixelRect& other) const
{
    return std::max(left, other.left) < std::min(right, other.right) &&
           std::max(top, other.top) < std::min(bottom, other.bottom);
}

PixelPoint CenteredOrigin(const PixelRect& workArea, PixelSize size)
{
    const int64_t x = workArea.left + (workArea.width() - size.width) / 2;
    const int64_t y = workArea.top + (workArea.height() - size.height) / 2;
    // A size larger than the work area makes the half negative; e.g. a width of 2000 in a
    // 1920-wide area at 0 gives -40, which is raised to 0.
    return {std::max<int64_t>(x, 0), std::max<int64_t>(y, 0)};
}

PixelRect ScaledWindowRect(PixelPoint origin, PixelSize size, int dpi)
{
    const int64_t left = scaled(origin.x, dpi);
    const int64_t top = scaled(origin.y, dpi);
    return {left, top, left + scaled(size.width, dpi), top + scaled(size.height, dpi)};
}

PixelSize MinimumTrackSize(int dpi)
{
    return {scaled(kMinimumTrackSize.width, dpi), scaled(kMinimumTrackSize.height, dpi)};
}

} // namespace formloom::host
