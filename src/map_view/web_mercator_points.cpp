/*
 * Converts every position of a layer to normalised Web Mercator up front. A serial running sum
 * first gives each feature its offset. forFeatureRuns then fills the flat array run by run.
 */
#include "map_view/web_mercator_points.h"

#include "map_view/feature_runs.h"
#include "models/map_compiler_models.h"

namespace formloom {

WebMercatorPoints::WebMercatorPoints(const MapFeatureList& features, const CoordinateConverter& converter)
    : converter_(converter)
{
    // All offsets must be known before conversion starts, because each feature writes only its own
    // slice starting at 2 × begins_[i]. The slices don't overlap, so runs can fill them
    // independently.
    begins_.resize(features.size() + 1);
    std::size_t points = 0;
    for (std::size_t i = 0; i < features.size(); ++i) {
        begins_[i] = points;
        points += features[i]->geometry().positionCount();
    }
    begins_.back() = points;
    xy_.resize(2 * points);

    forFeatureRuns(features.size(), [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            const std::span<const double> source = features[i]->geometry().coordinates();
            double* out = xy_.data() + 2 * begins_[i];
            // Coordinates are read as x, y pairs and written back at the same positions.
            for (std::size_t k = 0; k < source.size(); k += 2) {
                const ProjectedPoint p = projectPointForBasemap(converter_, source[k], source[k + 1]);
                out[k] = p.x;
                out[k + 1] = p.y;
            }
        }
    });
}

} // namespace formloom
