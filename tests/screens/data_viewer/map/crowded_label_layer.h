#pragma once
// A crowded layer of labelled lines for the tests of where line labels go.
#include "support/map_layer_support.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace formloom::test {

// `count` features strewn over the rig's extent: mostly bent lines of 3 to 12 points, some
// straight ones (whose stretches tie on score), multi-lines with parts too short, lines of
// one point, polygons and points; named in Latin, some in CJK (laid out in full), some blank
// or without a name.
inline MapLayerSource crowdedLayer(std::size_t count, unsigned seed, bool withPoints = true)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(-5.0, 105.0);
    std::uniform_real_distribution<double> y(-5.0, 55.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> kind(0, 19);
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    auto bentLine = [&](int points, double step, bool straight) {
        std::vector<double> xy;
        double px = x(random), py = y(random);
        double angle = unit(random) * 2.0 * std::numbers::pi;
        for (int i = 0; i < points; ++i) {
            xy.push_back(px);
            xy.push_back(py);
            px += step * std::cos(angle);
            py += step * std::sin(angle);
            if (!straight)
                angle += (unit(random) - 0.5) * 0.6;
        }
        return xy;
    };
    std::vector<MapFeaturePointer> features;
    for (std::size_t id = 1; id <= count; ++id) {
        const int k = withPoints ? kind(random) : kind(random) % 18;
        MapGeometry geometry = MapGeometry::point(x(random), y(random));
        if (k < 12) {
            geometry = MapGeometry::lineString(bentLine(3 + int(unit(random) * 10), 0.5 + unit(random) * 3.0, false));
        } else if (k < 14) {
            geometry = MapGeometry::lineString(bentLine(2 + int(unit(random) * 3), 2.0 + unit(random) * 6.0, true));
        } else if (k < 16) {
            std::vector<double> xy = bentLine(2, 0.2, false);
            const std::vector<double> longer = bentLine(6, 1.5, false);
            xy.insert(xy.end(), longer.begin(), longer.end());
            geometry = MapGeometry::multiLineString(std::move(xy), {2, 8});
        } else if (k == 16) {
            geometry = MapGeometry::lineString({x(random), y(random)});
        } else if (k == 17) {
            const double cx = x(random), cy = y(random);
            geometry = MapGeometry::polygon({cx, cy, cx + 3, cy, cx + 3, cy + 2, cx, cy + 2, cx, cy}, {5});
        }
        const int naming = int(unit(random) * 20);
        MapAttributes attributes(names, {QStringLiteral("Road %1").arg(id)});
        if (naming == 0)
            attributes = MapAttributes(names, {QStringLiteral("道路 %1").arg(id)});
        else if (naming == 1)
            attributes = MapAttributes(names, {QStringLiteral("   ")});
        else if (naming == 2)
            attributes = MapAttributes();
        features.push_back(makeMapFeature(std::int64_t(id), std::move(geometry), std::move(attributes)));
    }
    MapLayerSource layer = layerOf(QStringLiteral("line"), std::move(features), {0, 0, 100, 50});
    layer.labels.enabled = true;
    layer.labels.field = QStringLiteral("name");
    return layer;
}

} // namespace formloom::test
