#pragma once
// What the label passes of a map paint allow: whether a layer's labels show at a zoom, and
// how many labels of the kinds that count against it one pass may place.
#include "models/map_compiler_models.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace formloom {

// A maximum zoom at or above this sets no upper limit.
inline constexpr double kNoMaximumLabelZoom = 24.0;

// Whether the layer's labels show at `zoom`: on, with a field, zoom at least the minimum
// and at most the maximum (unless the maximum sets no limit).
inline bool labelRangeHolds(const MapLayerLabels& labels, double zoom)
{
    return labels.enabled && labels.field && zoom >= labels.minimumZoom &&
           (zoom <= labels.maximumZoom || labels.maximumZoom >= kNoMaximumLabelZoom);
}

// clamp(round(W × H / 6500), 60, 220) for a view of W by H logical pixels, halves away
// from zero; a view whose area is not a number gets the least.
inline int labelBudgetFor(QSizeF size)
{
    const double area = size.width() * size.height() / 6500.0;
    if (std::isnan(area))
        return 60;
    return static_cast<int>(std::clamp(std::round(area), 60.0, 220.0));
}

} // namespace formloom
