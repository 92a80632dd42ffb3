#pragma once
// An axis-aligned rectangle of map units: left = minimum x, top = minimum y, right =
// maximum x, bottom = maximum y ("top" is the smaller y, whatever way y grows on screen).
#include "core/nan_keeping_min_max.h"

namespace formloom {

struct MapRect {
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;

    bool operator==(const MapRect&) const = default;
};

// The rectangle with the corners (ax, ay) and (bx, by) in any order; NaN stays NaN.
inline MapRect rectSpanning(double ax, double ay, double bx, double by)
{
    return MapRect{minimumKeepingNaN(ax, bx), minimumKeepingNaN(ay, by), maximumKeepingNaN(ax, bx),
                   maximumKeepingNaN(ay, by)};
}

// Grows the rectangle to take in the point (x, y); NaN stays NaN.
inline void growToInclude(MapRect& rect, double x, double y)
{
    rect.left = minimumKeepingNaN(rect.left, x);
    rect.top = minimumKeepingNaN(rect.top, y);
    rect.right = maximumKeepingNaN(rect.right, x);
    rect.bottom = maximumKeepingNaN(rect.bottom, y);
}

// Whether the rectangles overlap or touch (shared edges count); false when any side is NaN.
// The four tests are all made, without a branch for each, so scans over many rectangles run
// evenly.
inline bool rectsIntersectOrTouch(const MapRect& a, const MapRect& b)
{
    return (a.right >= b.left) & (a.left <= b.right) & (a.bottom >= b.top) & (a.top <= b.bottom);
}

} // namespace formloom
