#pragma once
// The benchmarks' large map layer: 100,000 ten-point lines (1,000,000 vertices) in UTM
// zone 36 north over 100 km, three in ten of them crowded into a 5 km square; or points
// laid out the same way.
#include "models/map_compiler_models.h"
#include "services/map_projection.h"

#include <random>
#include <vector>

namespace formloom::bench {

constexpr double kOriginX = 450000.0;
constexpr double kOriginY = 4000000.0;
constexpr double kSize = 100000.0;
constexpr double kDenseX = kOriginX + 60000.0;
constexpr double kDenseY = kOriginY + 40000.0;
constexpr double kDenseSize = 5000.0;

inline const QString kUtm36N = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N",AUTHORITY["EPSG","32636"]])");

// Ten-point lines of 5 m to 50 m steps; every `pointsEach` below 2 makes points instead.
inline MapLayerSource makeLayer(std::size_t featureCount, int pointsEach)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> anywhere(0.0, kSize * 0.99);
    std::uniform_real_distribution<double> crowded(0.0, kDenseSize);
    std::uniform_real_distribution<double> step(5.0, 50.0);
    std::vector<MapFeaturePointer> features;
    features.reserve(featureCount);
    for (std::size_t id = 0; id < featureCount; ++id) {
        const bool dense = id % 10 < 3;
        double x = dense ? kDenseX + crowded(random) : kOriginX + anywhere(random);
        double y = dense ? kDenseY + crowded(random) : kOriginY + anywhere(random);
        if (pointsEach < 2) {
            features.push_back(
                makeMapFeature(static_cast<std::int64_t>(id + 1), MapGeometry::point(x, y), MapAttributes()));
            continue;
        }
        std::vector<double> xy;
        xy.reserve(2 * static_cast<std::size_t>(pointsEach));
        for (int i = 0; i < pointsEach; ++i) {
            xy.push_back(x);
            xy.push_back(y);
            x += step(random);
            y += step(random) - 27.5;
        }
        features.push_back(
            makeMapFeature(static_cast<std::int64_t>(id + 1), MapGeometry::lineString(std::move(xy)), MapAttributes()));
    }
    return MapLayerSource(QStringLiteral("bench"), QStringLiteral("Bench"), QString(), QStringLiteral("line"),
                          std::move(features), {}, {kOriginX, kOriginY, kOriginX + kSize, kOriginY + kSize}, kUtm36N);
}

// The layer's extent for a view: its own, or its longitudes and latitudes.
inline std::vector<double> viewExtent(const MapLayerSource& layer, bool webMercator)
{
    if (!webMercator)
        return layer.extent;
    const GeoPosition low = utmToWgs84(UtmDefinition{36, true}, layer.extent[0], layer.extent[1]);
    const GeoPosition high = utmToWgs84(UtmDefinition{36, true}, layer.extent[2], layer.extent[3]);
    return {low.longitude, low.latitude, high.longitude, high.latitude};
}

} // namespace formloom::bench
