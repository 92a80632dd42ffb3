/*
 * Builds a stream's extent from its header corners one axis at a time, replacing a non-finite
 * minimum or a collapsed span so that later scales stay finite.
 */
#include "native_map/native_map_extent.h"

#include <cmath>

namespace formloom {

namespace {

void axisFromHeader(double minimum, double maximum, double& origin, double& size)
{
    origin = std::isfinite(minimum) ? minimum : 0.0;
    const double span = maximum - minimum;
    // NaN fails both tests, and min 5 with max 3 gives span -2, so both give size 1e-12.
    size = std::isfinite(span) && span > kNativeMapMinimumExtentSize ? span : kNativeMapMinimumExtentSize;
}

} // namespace

NativeMapExtent NativeMapExtent::fromHeader(double minX, double minY, double maxX, double maxY)
{
    NativeMapExtent extent;
    axisFromHeader(minX, maxX, extent.originX, extent.width);
    axisFromHeader(minY, maxY, extent.originY, extent.height);
    return extent;
}

} // namespace formloom
