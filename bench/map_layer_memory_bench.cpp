// Memory of the layer model per vertex: layers shaped like compiled shapefiles (lines,
// polygons, points with a few attributes each), measured as the heap they hold while alive.
#include "models/map_compiler_models.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>

using namespace formloom;

namespace {

std::size_t heapInUse()
{
    // mallinfo2 reports its counts as size_t; uordblks is the bytes in allocated chunks and hblkhd
    // is the bytes in mmapped blocks, so their sum counts large mmapped allocations too.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Attributes as a reader makes them: one name list for the layer.
MapAttributes attributesFor(std::size_t index, const MapAttributeNames& names)
{
    // The values follow the five names in order: for index 3 they are "Feature 3", 3, 37.5, false
    // and an empty NOTE.
    return MapAttributes(names, {QStringLiteral("Feature %1").arg(index), static_cast<std::int64_t>(index),
                                 12.5 * static_cast<double>(index), index % 2 == 0, std::monostate{}});
}

// `vertices` positions per feature; 0 makes points.
MapLayerSource makeLayer(std::size_t features, std::size_t vertices, bool polygon, bool withAttributes)
{
    const QStringList names{QStringLiteral("NAME"), QStringLiteral("ID"), QStringLiteral("LENGTH"),
                            QStringLiteral("ACTIVE"), QStringLiteral("NOTE")};
    // Built once per layer and handed to every feature's attributes.
    const MapAttributeNames attributeNames(std::vector<QString>(names.begin(), names.end()));
    std::vector<MapFeaturePointer> list;
    list.reserve(features);
    for (std::size_t f = 0; f < features; ++f) {
        // Points stay at (f, 1); a line or polygon replaces this only when vertices > 0.
        MapGeometry geometry = MapGeometry::point(static_cast<double>(f), 1.0);
        if (vertices > 0) {
            std::vector<double> xy;
            xy.reserve(2 * vertices);
            for (std::size_t i = 0; i < vertices; ++i) {
                // x rises by 0.001 per vertex from f, and y cycles through 0 to 6; for f = 2 and i
                // = 8 the vertex is (2.008, 1).
                xy.push_back(static_cast<double>(f) + 0.001 * static_cast<double>(i));
                xy.push_back(static_cast<double>(i % 7));
            }
            // A polygon gets a single ring that holds all `vertices` positions.
            geometry = polygon ? MapGeometry::polygon(std::move(xy), {static_cast<std::uint32_t>(vertices)})
                               : MapGeometry::lineString(std::move(xy));
        }
        // Feature ids start at 1, not 0.
        list.push_back(makeMapFeature(static_cast<std::int64_t>(f + 1), std::move(geometry),
                                      withAttributes ? attributesFor(f, attributeNames) : MapAttributes()));
    }
    return MapLayerSource(QStringLiteral("layer"), QStringLiteral("Layer"), QStringLiteral("/data/layer.shp"),
                          polygon ? QStringLiteral("polygon") : QStringLiteral("line"), std::move(list), names,
                          {0, 0, 1, 1}, std::nullopt);
}

void measure(benchmark::State& state, std::size_t features, std::size_t vertices, bool polygon)
{
    // The benchmark's single argument switches attributes: 0 leaves them off, 1 adds them.
    const bool withAttributes = state.range(0) != 0;
    // A point counts as one vertex, so the point layer gives 100,000 and the line layer gives
    // 10,000 × 100 = 1,000,000.
    const std::size_t totalVertices = features * (vertices > 0 ? vertices : 1);
    double bytesPerVertex = 0;
    for (auto _ : state) {
        // The layer is destroyed at the end of each iteration, so every iteration measures from
        // the same baseline.
        const std::size_t before = heapInUse();
        MapLayerSource layer = makeLayer(features, vertices, polygon, withAttributes);
        const std::size_t after = heapInUse();
        benchmark::DoNotOptimize(layer.features.items().data());
        // Each iteration overwrites this value, so only the last one is reported; for example,
        // 80,000,000 bytes over 1,000,000 vertices gives 80.
        bytesPerVertex = static_cast<double>(after - before) / static_cast<double>(totalVertices);
    }
    state.counters["vertices"] = static_cast<double>(totalVertices);
    state.counters["bytes_per_vertex"] = bytesPerVertex;
}

// 1,000,000 vertices in 10,000 lines of 100.
void BM_LineLayerMemory(benchmark::State& state)
{
    measure(state, 10000, 100, false);
}
// 1,000,000 vertices in 2,000 rings of 500.
void BM_PolygonLayerMemory(benchmark::State& state)
{
    measure(state, 2000, 500, true);
}
// 100,000 points, one vertex each.
void BM_PointLayerMemory(benchmark::State& state)
{
    measure(state, 100000, 0, false);
}

// Each benchmark runs three iterations, once without attributes and once with them.
BENCHMARK(BM_LineLayerMemory)->ArgName("attributes")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonLayerMemory)->ArgName("attributes")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointLayerMemory)->ArgName("attributes")->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
