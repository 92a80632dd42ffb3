/*
 * Keeps one LayerViewCache per layer serial and replaces one that isFor says no longer matches its
 * layer. drawSource pairs the layer with the cache's shared index and, under Web Mercator with a
 * converter, its points. take and adopt move a cache out of the map and back in. keepOnly drops
 * the caches of layers that are no longer listed.
 */
#include "map_view/layer_view_caches.h"

#include <unordered_set>

namespace formloom {

LayerViewCache& LayerViewCaches::forLayer(const MapLayerSource& layer)
{
    const auto found = caches_.find(layer.serial());
    if (found != caches_.end() && found->second->isFor(layer))
        return *found->second;
    // A stale cache under the same serial is overwritten and its derived data dropped.
    auto fresh = std::make_unique<LayerViewCache>(layer);
    std::unique_ptr<LayerViewCache>& slot = caches_[layer.serial()];
    slot = std::move(fresh);
    return *slot;
}

LayerDrawSource LayerViewCaches::drawSource(const MapLayerSource& layer, bool useWebMercator)
{
    LayerViewCache& cache = forLayer(layer);
    // Points stay null unless Web Mercator display is asked for and the layer has a converter.
    LayerDrawSource source{layer, layer.serial(), std::nullopt, cache.sharedSpatialIndex(useWebMercator), nullptr};
    if (useWebMercator && cache.converter()) {
        source.converter = cache.converter();
        source.points = cache.sharedWebMercatorPoints(*cache.converter());
    }
    return source;
}

bool LayerViewCaches::hasDrawSource(const MapLayerSource& layer, bool useWebMercator) const
{
    const auto found = caches_.find(layer.serial());
    if (found == caches_.end() || !found->second->isFor(layer))
        return false;
    const LayerViewCache& cache = *found->second;
    if (!cache.hasSpatialIndex(useWebMercator))
        return false;
    // Native display, or a layer without converter, needs no points, so the built index alone
    // answers yes.
    return !useWebMercator || !cache.converter() || cache.hasWebMercatorPoints(*cache.converter());
}

std::unique_ptr<LayerViewCache> LayerViewCaches::take(const MapLayerSource& layer)
{
    const auto found = caches_.find(layer.serial());
    if (found != caches_.end()) {
        // The entry leaves the map even when stale; a stale one is dropped and a fresh cache
        // returned, so the caller always gets one for this layer.
        std::unique_ptr<LayerViewCache> cache = std::move(found->second);
        caches_.erase(found);
        if (cache->isFor(layer))
            return cache;
    }
    return std::make_unique<LayerViewCache>(layer);
}

void LayerViewCaches::adopt(std::unique_ptr<LayerViewCache> cache)
{
    const std::uint64_t serial = cache->layerSerial();
    // Any cache already under that serial is replaced.
    caches_[serial] = std::move(cache);
}

void LayerViewCaches::keepOnly(std::span<const MapLayerSource> layers)
{
    std::unordered_set<std::uint64_t> kept;
    for (const MapLayerSource& layer : layers)
        kept.insert(layer.serial());
    // Removes every entry whose serial is missing from the kept set.
    std::erase_if(caches_, [&](const auto& entry) { return !kept.contains(entry.first); });
}

} // namespace formloom
