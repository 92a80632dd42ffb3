#pragma once
// One hit of a tap on the map: a feature and the layer it belongs to.
#include "models/map_feature_list.h"

#include <cstddef>
#include <cstdint>

namespace formloom {

struct FeatureHit {
    // The layer's position in the list handed to the hit test, and its serial.
    std::size_t layerIndex = 0;
    std::uint64_t layerSerial = 0;
    // The feature's position in the layer's feature list, and the feature.
    std::size_t featureIndex = 0;
    MapFeaturePointer feature;
};

} // namespace formloom
