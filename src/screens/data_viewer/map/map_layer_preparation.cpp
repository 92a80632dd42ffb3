/*
 * Takes the caches of layers that lack a draw source out of LayerViewCaches, builds their spatial
 * index and Web Mercator points on a worker, and counts the vertices of layers not counted yet.
 * prepare forgets the counts of layers no longer given, then starts a run only when something is
 * missing and no run is under way (running_). The work's output travels in a shared Result;
 * finish, always queued onto this object's thread, gives the caches back with adopt, stores the
 * counts only when the work completed, clears running_ and emits prepared().
 */
#include "screens/data_viewer/map/map_layer_preparation.h"

#include "core/background_worker.h"

#include <algorithm>
#include <system_error>

namespace formloom {

namespace {

// Sums the positions of each feature's geometry; an empty list gives 0.
std::size_t vertexCountOf(const MapFeatureList& features)
{
    std::size_t count = 0;
    for (const MapFeaturePointer& feature : features)
        count += feature->geometry().positionCount();
    return count;
}

} // namespace

MapLayerPreparation::MapLayerPreparation(LayerViewCaches& caches, QObject* parent) : QObject(parent), caches_(caches) {}

MapLayerPreparation::~MapLayerPreparation() = default;

bool MapLayerPreparation::isReady(std::span<const MapLayerSource> layers, bool useWebMercator) const
{
    return std::all_of(layers.begin(), layers.end(), [&](const MapLayerSource& layer) {
        // A layer is ready only with both its draw source and its vertex count.
        return caches_.hasDrawSource(layer, useWebMercator) && vertexCounts_.contains(layer.serial());
    });
}

void MapLayerPreparation::prepare(std::span<const MapLayerSource> layers, bool useWebMercator)
{
    // Counts are keyed by layer serial; those of layers absent from `layers` are dropped, so the
    // map holds only layers currently given.
    std::erase_if(vertexCounts_, [&](const auto& entry) {
        return std::none_of(layers.begin(), layers.end(),
                            [&](const MapLayerSource& layer) { return layer.serial() == entry.first; });
    });
    if (isReady(layers, useWebMercator))
        return;
    // A preparation under way answers with prepared(), and the view asks again for what
    // it shows then.
    if (!running_)
        start(layers, useWebMercator);
}

std::size_t MapLayerPreparation::vertexCount(std::span<const MapLayerSource> layers) const
{
    std::size_t count = 0;
    for (const MapLayerSource& layer : layers) {
        if (const auto found = vertexCounts_.find(layer.serial()); found != vertexCounts_.end())
            count += found->second;
    }
    return count;
}

void MapLayerPreparation::start(std::span<const MapLayerSource> layers, bool useWebMercator)
{
    running_ = true;
    auto result = std::make_shared<Result>();
    std::vector<MapFeatureList> toCount;
    for (const MapLayerSource& layer : layers) {
        // A taken cache is absent from `caches_` until finish adopts it.
        if (!caches_.hasDrawSource(layer, useWebMercator))
            result->caches.push_back(caches_.take(layer));
        if (!vertexCounts_.contains(layer.serial())) {
            // Entry i here pairs with toCount[i]; the worker fills the counts by that index.
            result->vertexCounts.emplace_back(layer.serial(), 0);
            toCount.push_back(layer.features);
        }
    }
    auto work = [result, toCount = std::move(toCount), useWebMercator] {
        for (const std::unique_ptr<LayerViewCache>& cache : result->caches) {
            cache->sharedSpatialIndex(useWebMercator);
            if (useWebMercator && cache->converter())
                cache->sharedWebMercatorPoints(*cache->converter());
        }
        for (std::size_t i = 0; i < toCount.size(); ++i)
            result->vertexCounts[i].second = vertexCountOf(toCount[i]);
        // Always true; counted is false only when done.result() throws.
        return true;
    };
    try {
        runOnWorker(work, QString::fromLatin1(kWorkerName)).then(this, [this, result](QFuture<bool> done) {
            bool counted = false;
            try {
                counted = done.result();
            } catch (...) {
                // Out of memory half way: what was built is kept, the counts are not.
            }
            // Always later, never inside start(): a worker that was done before this
            // continuation was attached would otherwise answer within the caller's request.
            QMetaObject::invokeMethod(
                this, [this, result, counted] { finish(result, counted); }, Qt::QueuedConnection);
        });
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, and answered as from a worker.
        const bool counted = work();
        QMetaObject::invokeMethod(
            this, [this, result, counted] { finish(result, counted); }, Qt::QueuedConnection);
    }
}

void MapLayerPreparation::finish(std::shared_ptr<Result> result, bool counted)
{
    for (std::unique_ptr<LayerViewCache>& cache : result->caches)
        caches_.adopt(std::move(cache));
    if (counted) {
        for (const auto& [serial, count] : result->vertexCounts)
            vertexCounts_[serial] = count;
    }
    // Cleared before the signal, so a prepare() called from a handler of prepared() can start a
    // new run.
    running_ = false;
    Q_EMIT prepared();
}

} // namespace formloom
