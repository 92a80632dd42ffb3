#pragma once
// The layer caches of one map view (each window has its own), keyed by layer serial: a
// layer's cache is made when it is first asked for and dropped when the layer goes. A
// cache is never handed out for another layer, and a layer whose features or coordinate
// system were replaced gets a fresh one.
#include "map_view/layer_draw_source.h"
#include "map_view/layer_view_cache.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>

namespace formloom {

class LayerViewCaches {
public:
    // The layer's cache, made on first use.
    LayerViewCache& forLayer(const MapLayerSource& layer);

    // The layer's spatial index for that display system.
    const FeatureSpatialIndex& spatialIndexForLayer(const MapLayerSource& layer, bool useWebMercator)
    {
        return forLayer(layer).spatialIndex(useWebMercator);
    }

    // What a paint in that display system draws of the layer, its derived data built first
    // where missing.
    LayerDrawSource drawSource(const MapLayerSource& layer, bool useWebMercator);

    // Whether drawSource of the layer in that display system finds everything built.
    bool hasDrawSource(const MapLayerSource& layer, bool useWebMercator) const;
    // Hands the layer's cache over (made on the spot when it has none), so that its derived
    // data can be built on another thread; adopt() takes it back.
    std::unique_ptr<LayerViewCache> take(const MapLayerSource& layer);
    // Puts a cache handed over by take() back in place of whatever the layer has now.
    void adopt(std::unique_ptr<LayerViewCache> cache);

    // Drops the cache of the layer with that serial, if any.
    void release(std::uint64_t layerSerial) { caches_.erase(layerSerial); }
    // Drops the caches of every layer not among `layers`, after the view's layers changed.
    void keepOnly(std::span<const MapLayerSource> layers);
    // The number of layers with a cache.
    std::size_t size() const { return caches_.size(); }

private:
    std::unordered_map<std::uint64_t, std::unique_ptr<LayerViewCache>> caches_;
};

} // namespace formloom
