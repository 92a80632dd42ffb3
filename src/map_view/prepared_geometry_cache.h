#pragma once
// A bounded store of prepared screen geometry, one per window, keyed so that nearby views
// share entries: the feature, the zoom band, the scale in steps of about 5.7 % and the pan
// in steps of 12 logical pixels. An entry is drawn under the current view through the
// placement it carries, so a shared entry still lands where the current transform says.
//
// It holds at most 1,800 entries and makes room by dropping the 450 oldest at once, first
// in, first out. Used from one thread.
#include "map_view/prepared_geometry.h"
#include "models/map_compiler_models.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>

namespace formloom {

struct PreparedPathKey {
    std::uint64_t featureSerial = 0;
    int band = 0;
    // round(ln(max(scale, 1e-12)) × 18), and round(pan / 12) on each axis, halves away from zero.
    std::int64_t scaleKey = 0;
    std::int64_t panKeyX = 0;
    std::int64_t panKeyY = 0;
    bool useWebMercator = false;

    bool operator==(const PreparedPathKey&) const = default;
};

struct PreparedPathKeyHash {
    std::size_t operator()(const PreparedPathKey& key) const;
};

// The key of the feature's geometry under the transform, at the band of `zoom` (which need
// not be the transform's zoom).
PreparedPathKey preparedKey(const CompiledMapFeature& feature, const DataMapTransform& transform, double zoom);

class PreparedGeometryCache {
public:
    static constexpr std::size_t kCapacity = 1800;
    static constexpr std::size_t kEvictionBlock = 450;

    // The stored geometry, or nullptr. Does not change the order of eviction.
    std::shared_ptr<const PreparedGeometry> get(const PreparedPathKey& key) const;
    // Stores the geometry; when the cache is full, first drops its 450 oldest keys. A key
    // already present keeps its place in the order.
    void put(const PreparedPathKey& key, std::shared_ptr<const PreparedGeometry> geometry);

    std::size_t size() const { return entries_.size(); }

private:
    std::unordered_map<PreparedPathKey, std::shared_ptr<const PreparedGeometry>, PreparedPathKeyHash> entries_;
    std::deque<PreparedPathKey> order_;
};

// The feature's screen geometry under the transform at the band of `zoom`: the stored entry
// of its key, else one made from `display` (the display coordinates of its positions) and
// stored. Draw it through its placementUnder(transform).
std::shared_ptr<const PreparedGeometry> prepareGeometry(PreparedGeometryCache& cache, const CompiledMapFeature& feature,
                                                        std::span<const double> display,
                                                        const DataMapTransform& transform, double zoom);

} // namespace formloom
