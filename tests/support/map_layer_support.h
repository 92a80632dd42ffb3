#pragma once
// Small hand-built map layers for the tests of the native map stream.
#include "models/map_compiler_models.h"
#include "support/map_geometry_support.h"

#include <cstdint>
#include <optional>
#include <string>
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

// A line layer of `points` vertices in all, in lines of a thousand: line f runs from (0, f)
// to (999, f).
inline MapLayerSource largeLineLayer(int points)
{
    std::vector<MapFeaturePointer> features;
    constexpr int kPerLine = 1000;
    for (int f = 0; f * kPerLine < points; ++f) {
        std::string json = R"({"type":"LineString","coordinates":[)";
        for (int i = 0; i < kPerLine; ++i)
            json += (i ? "," : "") + std::string("[") + std::to_string(i) + "," + std::to_string(f) + "]";
        json += "]}";
        features.push_back(featureFromJson(f, json));
    }
    return layerOf(QStringLiteral("line"), std::move(features), {0, 0, 1000, 1000});
}

} // namespace formloom::test
