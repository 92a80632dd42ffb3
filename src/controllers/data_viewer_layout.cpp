/*
 * Pure arithmetic for the Data Viewer's panel, table and progress-bar sizes and for progress
 * values; each function only clamps or steps the numbers it is given and keeps no state.
 */
#include "controllers/data_viewer_layout.h"

#include <algorithm>
#include <cmath>

namespace formloom::data_viewer_layout {

double maxPanelWidth(double bodyWidth)
{
    // E.g. a body 1000 wide gives 420, one 2000 wide gives the 520 cap, and one 300 wide gives the
    // 190 floor.
    return std::max(std::min(bodyWidth * 0.42, kMaxPanelWidthCap), kMinPanelWidth);
}

double clampPanelWidth(double width, double maxPanelWidth)
{
    // std::max keeps the upper bound from dropping below 190, because std::clamp requires low not
    // above high.
    return std::clamp(width, kMinPanelWidth, std::max(maxPanelWidth, kMinPanelWidth));
}

double maxTableHeight(double bodyHeight)
{
    return std::max(bodyHeight - 140.0, kMinTableHeight);
}

double clampTableHeight(double height, double maxTableHeight)
{
    return std::clamp(height, kMinTableHeight, std::max(maxTableHeight, kMinTableHeight));
}

double progressBarWidth(double footerWidth)
{
    return std::clamp(footerWidth * 0.25, 170.0, 300.0);
}

double clampProgress(double value)
{
    // NaN reads as no progress made.
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

QString percentText(double value)
{
    // E.g. 0.456 becomes 45.6, which rounds to 46 and reads "46%".
    return QString::number(static_cast<int>(std::lround(clampProgress(value) * 100.0))) + QLatin1Char('%');
}

double creepStep(double value, double target)
{
    // The negated test also returns `value` unchanged when either number is NaN.
    if (!(value < target))
        return value;
    // The 0.003 floor keeps steps from shrinking to nothing near the target; e.g. 0.5 towards 0.9
    // moves to 0.51.
    return value + std::max((target - value) * 0.025, 0.003);
}

} // namespace formloom::data_viewer_layout
