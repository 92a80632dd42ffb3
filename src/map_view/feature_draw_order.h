#pragma once
// Puts the features a spatial query chose into the layer's own feature order, the order
// every renderer draws in: overlapping fills and label priority then stay the same however
// the view is panned, whatever order the grid produced them in.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace formloom {

// Sorts distinct feature indexes below `featureCount` ascending. A set that covers a good
// share of the layer is ordered by one pass over the layer instead of by comparisons.
void sortIntoFeatureOrder(std::vector<std::uint32_t>& features, std::size_t featureCount);

} // namespace formloom
