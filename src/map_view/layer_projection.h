#pragma once
// What a map view needs to know about a layer's coordinate system: which display system
// it shares with other layers, its extent in longitude and latitude for an online basemap,
// and the conversion of a zoom target's extent into longitude and latitude.
#include "models/map_compiler_models.h"

#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace formloom {

// "geographic" for a layer whose extent looks geographic, "utm:ZONE:N" or "utm:ZONE:S" for
// a UTM coordinate-system text, "wkt:" and the text with each white-space run made one space
// and the ends trimmed for any other text, and "unknown" without one. Two layers share a
// display system exactly when their keys are equal.
QString layerProjectionKey(const MapLayerSource& layer);

// The layer's extent in longitude and latitude, [minLon, minLat, maxLon, maxLat], from nine
// converted samples (corners, edge middles and centre); nothing for a layer without
// converter, an extent of fewer than four numbers, or samples outside ±180° / ±90° or of
// no width or height.
std::optional<std::vector<double>> layerOnlineExtent(const MapLayerSource& layer);

// The union of the layers' online extents (visible or not); [-180, -85, 180, 85] for no
// layers, nothing when any layer has none.
std::optional<std::vector<double>> onlineExtentForLayers(std::span<const MapLayerSource> layers);

// A zoom target's extent in longitude and latitude: a copy when it looks geographic, its
// four corners through inverse UTM when the text names a zone (no range check), else an
// unchanged copy.
std::vector<double> convertExtentForBasemap(std::span<const double> extent, const std::optional<QString>& crsWkt);

} // namespace formloom
