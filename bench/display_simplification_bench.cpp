// Display simplification of a layer of 1,000,000 vertices, and of single rings of that
// size: an ordinary noisy ring and a jagged one that splits one vertex at a time.
#include "services/display_simplification.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace formloom;

namespace {

constexpr std::size_t kLayerVertices = 1000000;

// 1,000 random-walk lines of 1,000 vertices in degrees, steps of about a metre.
std::vector<MapGeometry> geographicLines()
{
    std::mt19937 random(42);
    std::normal_distribution<double> step(0.0, 0.00001);
    std::vector<MapGeometry> lines;
    for (std::size_t line = 0; line < 1000; ++line) {
        std::vector<double> xy{10.0 + 0.001 * line, 45.0};
        for (std::size_t i = 1; i < kLayerVertices / 1000; ++i) {
            // After the x is pushed, size() - 2 points at the previous y; for example, from {x0,
            // y0} the pushed x makes size 3, so the y step adds to xy[1] = y0.
            xy.push_back(xy[xy.size() - 2] + step(random));
            xy.push_back(xy[xy.size() - 2] + step(random));
        }
        lines.push_back(MapGeometry::lineString(std::move(xy)));
    }
    return lines;
}

// Centred on (500000, 4000000) with radius about 100,000: it has 999,999 distinct vertices, plus
// the closing copy of the first, for kLayerVertices positions in one ring.
MapGeometry ring(bool jagged)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<double> xy;
    xy.reserve(2 * kLayerVertices);
    // The divisor is kLayerVertices - 1, so the last vertex stops just short of a full turn and
    // does not coincide with the first.
    for (std::size_t i = 0; i + 1 < kLayerVertices; ++i) {
        const double angle = 2 * std::numbers::pi * static_cast<double>(i) / (kLayerVertices - 1);
        // Jagged rings alternate radii 100000 and 99990, a 10-unit zigzag at every vertex; noisy
        // ones vary with a standard deviation of 3.
        const double radius = jagged ? (i % 2 ? 100000.0 : 99990.0) : 100000.0 + noise(random);
        xy.push_back(500000.0 + radius * std::cos(angle));
        xy.push_back(4000000.0 + radius * std::sin(angle));
    }
    xy.push_back(xy[0]);
    xy.push_back(xy[1]);
    return MapGeometry::polygon(std::move(xy), {static_cast<std::uint32_t>(kLayerVertices)});
}

void reportVertices(benchmark::State& state, std::size_t in, std::size_t out)
{
    // Counts every input vertex of each iteration, so the items-per-second figure is a vertex
    // throughput.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * in));
    state.counters["vertices_kept"] = static_cast<double>(out);
}

void BM_SimplifyGeographicLayer(benchmark::State& state)
{
    const std::vector<MapGeometry> lines = geographicLines();
    // The extent, x 9 to 12 and y 44 to 46, covers the line starts at x 10 to 11 and y 45.
    const double tolerance = viewerTolerance(std::nullopt, std::vector<double>{9.0, 44.0, 12.0, 46.0});
    std::size_t kept = 0;
    for (auto _ : state) {
        // Reset on each iteration, so the counter holds one pass's kept vertices, not a sum.
        kept = 0;
        for (const MapGeometry& line : lines)
            kept += simplifyGeometryForViewer(line, tolerance).positionCount();
    }
    reportVertices(state, kLayerVertices, kept);
}
BENCHMARK(BM_SimplifyGeographicLayer)->Unit(benchmark::kMillisecond);

void BM_SimplifyRing(benchmark::State& state)
{
    const MapGeometry geometry = ring(state.range(0) != 0);
    std::size_t kept = 0;
    for (auto _ : state)
        kept = simplifyGeometryForViewer(geometry, 2.0).positionCount();
    reportVertices(state, kLayerVertices, kept);
}
BENCHMARK(BM_SimplifyRing)->ArgName("jagged")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
