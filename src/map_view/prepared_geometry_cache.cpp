/*
 * Keys prepared geometry by feature, zoom band, log-scale step, pan step and projection. Entries
 * live in a hash map, and a queue holds the keys in order of first insertion for eviction.
 * prepareGeometry looks the key up; on a miss it builds the geometry at the zoom's detail and
 * stores it. The returned shared pointer keeps the geometry alive for the caller even after a
 * later put evicts it.
 */
#include "map_view/prepared_geometry_cache.h"

#include "core/hash_mix.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace formloom {

namespace {

constexpr double kScaleSteps = 18.0;
constexpr double kPanStep = 12.0;
constexpr double kMinimumScale = 1e-12;

// round(value), halves away from zero; a value that is not a finite number, or does not
// fit, gets a key no finite value has.
std::int64_t roundedKey(double value)
{
    constexpr double kLimit = 9.0e18;
    // The negated comparison also catches NaN and infinities. 9e18 stays under the int64 maximum
    // of about 9.22e18, so the cast cannot overflow. The fallback is the int64 minimum, which no
    // value inside the limit rounds to.
    if (!(std::fabs(value) < kLimit))
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::round(value));
}

} // namespace

std::size_t PreparedPathKeyHash::operator()(const PreparedPathKey& key) const
{
    std::uint64_t h = hashMix(0, key.featureSerial);
    h = hashMix(h, static_cast<std::uint64_t>(key.band));
    h = hashMix(h, static_cast<std::uint64_t>(key.scaleKey));
    h = hashMix(h, static_cast<std::uint64_t>(key.panKeyX));
    h = hashMix(h, static_cast<std::uint64_t>(key.panKeyY));
    return static_cast<std::size_t>(hashMix(h, key.useWebMercator ? 1 : 0));
}

PreparedPathKey preparedKey(const CompiledMapFeature& feature, const DataMapTransform& transform, double zoom)
{
    // Example: a scale of 100 gives ln 100 × 18 ≈ 82.9, so key 83; one key step is a factor of
    // e^(1/18) ≈ 1.057. A pan of 30 gives 2.5, rounded to 3, and −30 gives −3. The scale floor
    // keeps the logarithm away from zero and negative values.
    return PreparedPathKey{feature.serial(),
                           zoomBand(zoom),
                           roundedKey(std::log(std::max(transform.scale(), kMinimumScale)) * kScaleSteps),
                           roundedKey(transform.pan().x() / kPanStep),
                           roundedKey(transform.pan().y() / kPanStep),
                           transform.useWebMercator()};
}

std::shared_ptr<const PreparedGeometry> PreparedGeometryCache::get(const PreparedPathKey& key) const
{
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

void PreparedGeometryCache::put(const PreparedPathKey& key, std::shared_ptr<const PreparedGeometry> geometry)
{
    // The check runs before the insert, so reaching capacity drops a block even when the key is
    // already present.
    if (entries_.size() >= kCapacity) {
        for (std::size_t i = 0; i < kEvictionBlock && !order_.empty(); ++i) {
            entries_.erase(order_.front());
            order_.pop_front();
        }
    }
    // Only a newly inserted key joins the queue, so each key appears in order_ at most once and a
    // replaced entry keeps its age.
    if (entries_.insert_or_assign(key, std::move(geometry)).second)
        order_.push_back(key);
}

std::shared_ptr<const PreparedGeometry> prepareGeometry(PreparedGeometryCache& cache, const CompiledMapFeature& feature,
                                                        std::span<const double> display,
                                                        const DataMapTransform& transform, double zoom)
{
    const PreparedPathKey key = preparedKey(feature, transform, zoom);
    if (std::shared_ptr<const PreparedGeometry> stored = cache.get(key))
        return stored;
    auto prepared = std::make_shared<PreparedGeometry>();
    buildPreparedGeometry(geometryForZoom(feature.geometry(), zoom), display, transform, *prepared);
    cache.put(key, prepared);
    return prepared;
}

} // namespace formloom
