#pragma once
// One number that changes whenever what a map frame draws of its layers changes: the
// layers and their order, their visibility, feature counts, style and label settings. A
// cached frame whose number differs from the view's is out of date. The selection is not
// part of it: it is drawn over the frame.
#include "models/map_compiler_models.h"

#include <cstdint>
#include <span>

namespace formloom {

// The signature of the layers as they are now; only comparable within one run.
std::uint64_t contentSignature(std::span<const MapLayerSource> layers);

} // namespace formloom
