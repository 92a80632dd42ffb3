/*
 * Builds and queries the layer's grid index over the layer's own features.
 */
#include "native_map/native_map_layer.h"

namespace formloom {

void NativeMapLayer::buildGrid(const NativeMapExtent& extent)
{
    grid_.build(features_, extent.width, extent.height);
}

void NativeMapLayer::queryGrid(const NativeMapBox& rect, NativeMapCandidates& out) const
{
    grid_.query(rect, features_.size(), out);
}

} // namespace formloom
