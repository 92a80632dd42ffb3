#pragma once
// Small hand-built map layers for the tests of the native map stream.
#include "models/map_compiler_models.h"
#include "support/map_geometry_support.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace formloom::test {

// A feature whose geometry is read from its JSON text.
inline MapFeaturePointer featureFromJson(std::int64_t id, std::string_view geometryJson)
{
    return makeMapFeature(id, geometryFromText(geometryJson), MapAttributes());
}

// A layer with the default style.
inline MapLayerSource layerOf(QString geometryType, MapFeatureList features, std::vector<double> extent,
                              std::optional<QString> crsWkt = std::nullopt)
{
    return MapLayerSource(QStringLiteral("layer"), QStringLiteral("Layer"), QString(), std::move(geometryType),
                          std::move(features), {}, std::move(extent), std::move(crsWkt));
}

} // namespace formloom::test
