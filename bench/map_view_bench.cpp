// The map view's geometry core on a UTM layer of 100,000 ten-point lines (1,000,000
// vertices) over 100 km, three in ten of them crowded into a 5 km square: building both
// spatial indexes, converting every vertex to Web Mercator, querying what a 1600 × 1200
// view shows zoomed in, tapping the crowded square at the whole-layer view in both display
// systems, and copying a layer of 100,000 and of 1,000,000 features.
#include "map_view/feature_hit_test.h"
#include "map_view/layer_view_caches.h"

#include "million_vertex_layer.h"

#include <benchmark/benchmark.h>

namespace {

using namespace formloom;
using namespace formloom::bench;

const QSizeF kView(1600, 1200);

const MapLayerSource& millionVertices()
{
    static const MapLayerSource layer = makeLayer(100'000, 10);
    return layer;
}

void BM_BuildBothIndexes(benchmark::State& state)
{
    const MapLayerSource& layer = millionVertices();
    std::size_t entries = 0;
    for (auto _ : state) {
        LayerViewCache cache(layer);
        entries = cache.spatialIndex(false).entryCount() + cache.spatialIndex(true).entryCount();
        benchmark::DoNotOptimize(entries);
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_WebMercatorPointsFromUtm(benchmark::State& state)
{
    const MapLayerSource& layer = millionVertices();
    const CoordinateConverter converter = CoordinateConverter::utm(UtmDefinition{36, true});
    for (auto _ : state) {
        WebMercatorPoints points(layer.features, converter);
        benchmark::DoNotOptimize(points.feature(0).data());
    }
    state.counters["points"] = 1e6;
}

// What a 1600 × 1200 view at zoom 16 over the middle of the layer shows (about 6 × 4.5 km).
void BM_QueryViewRect(benchmark::State& state)
{
    const bool webMercator = state.range(0) != 0;
    const MapLayerSource& layer = millionVertices();
    LayerViewCaches caches;
    const FeatureSpatialIndex& index = caches.spatialIndexForLayer(layer, webMercator);
    const DataMapTransform view(kView, viewExtent(layer, webMercator), QPointF(), webMercator, 16,
                                caches.forLayer(layer).converter());
    const MapRect visible = visibleProjectedRect(view, kView);
    std::vector<std::uint32_t> found;
    for (auto _ : state) {
        index.query(visible, found);
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["features"] = static_cast<double>(found.size());
    state.SetLabel(webMercator ? "Web Mercator" : "layer units");
}

// A tap on the crowded square with the whole layer in view: the worst place to tap.
void BM_TapDenseArea(benchmark::State& state)
{
    const bool webMercator = state.range(0) != 0;
    const std::vector<MapLayerSource> layers{millionVertices()};
    const std::vector<double> extent = viewExtent(layers[0], webMercator);
    LayerViewCaches caches;
    LayerViewCache& cache = caches.forLayer(layers[0]);
    const DataMapTransform view(kView, extent, QPointF(), webMercator, 1, cache.converter());
    const QPointF tap = view.point(kDenseX + kDenseSize / 2, kDenseY + kDenseSize / 2);
    // Everything a tap needs is built before timing, as after the first paint.
    cache.spatialIndex(webMercator);
    if (webMercator)
        cache.webMercatorPoints(*cache.converter());
    std::size_t hits = 0;
    for (auto _ : state) {
        const std::vector<FeatureHit> found = hitTestAll(tap, kView, layers, extent, QPointF(), webMercator, 1, caches);
        hits = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    const double reach = 10.0 / view.scale();
    const QPointF centre = view.projectedAtScreen(tap);
    state.counters["candidates"] = static_cast<double>(
        cache.spatialIndex(webMercator)
            .query(MapRect{centre.x() - reach, centre.y() - reach, centre.x() + reach, centre.y() + reach})
            .size());
    state.counters["hits"] = static_cast<double>(hits);
    state.SetLabel(webMercator ? "Web Mercator" : "layer units");
}

void BM_CopyLayer(benchmark::State& state)
{
    static const MapLayerSource hundredThousand = makeLayer(100'000, 1);
    static const MapLayerSource million = makeLayer(1'000'000, 1);
    const MapLayerSource& layer = state.range(0) == 100'000 ? hundredThousand : million;
    for (auto _ : state) {
        MapLayerSource copy = layer;
        benchmark::DoNotOptimize(copy.features.size());
    }
    state.counters["features"] = static_cast<double>(layer.features.size());
}

} // namespace

BENCHMARK(BM_BuildBothIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WebMercatorPointsFromUtm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_QueryViewRect)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TapDenseArea)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyLayer)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kNanosecond);
