#pragma once
// The normalised Web Mercator points of every position of a layer's features, converted
// once: one flat array laid out like the features' own coordinates, so panning and
// zooming under Web Mercator display only repeat the affine step of the transform.
#include "models/map_feature_list.h"
#include "services/map_projection.h"

#include <cstddef>
#include <span>
#include <vector>

namespace formloom {

class WebMercatorPoints {
public:
    // Converts every position of the features with `converter` to longitude and latitude,
    // then to Web Mercator; a large layer is converted on all processor cores.
    WebMercatorPoints(const MapFeatureList& features, const CoordinateConverter& converter);

    // The points of the feature at `index` of the list, x then y, one for each of its
    // geometry's positions, in the same order.
    std::span<const double> feature(std::size_t index) const
    {
        return std::span<const double>(xy_).subspan(2 * begins_[index], 2 * (begins_[index + 1] - begins_[index]));
    }

    const CoordinateConverter& converter() const { return converter_; }
    // The number of features and of points.
    std::size_t featureCount() const { return begins_.size() - 1; }
    std::size_t pointCount() const { return xy_.size() / 2; }

private:
    CoordinateConverter converter_;
    std::vector<double> xy_;
    // The index of each feature's first point; one more entry holds the point count.
    std::vector<std::size_t> begins_;
};

} // namespace formloom
