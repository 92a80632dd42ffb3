// Packing map layers into the native map byte stream: 10k, 100k and 1M scattered features
// (dots, four-point lines and five-point rings in turn) in raw and Web Mercator
// coordinates; 1,000,000 vertices in 100,000 ten-point lines in raw, geographic Web
// Mercator and UTM Web Mercator coordinates, also as background jobs on the worker pool and
// on threads of their own as before the pool, side by side; and the snapshot of the layers
// that the worker gets, which the calling thread pays for.
#include "services/native_map_stream_writer.h"

#include "pool_comparison.h"

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

namespace {

using formloom::MapAttributes;
using formloom::MapFeatureList;
using formloom::MapGeometry;
using formloom::MapLayerSource;
using formloom::NativeMapStreamWriter;

constexpr double kOriginX = 500000.0;
constexpr double kOriginY = 4000000.0;
constexpr double kExtent = 100000.0;

// Only the name and authority of the coordinate system, given to the projected layers as their
// WKT.
const QString kUtm36N = QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N",AUTHORITY["EPSG","32636"]])");

// Every bench layer gets the same fixed strings, including the text "line" even for layers holding
// points and polygons; only the features, extent and optional WKT vary.
MapLayerSource layerOf(MapFeatureList features, std::vector<double> extent, std::optional<QString> wkt)
{
    return MapLayerSource(QStringLiteral("bench"), QStringLiteral("Bench"), QString(), QStringLiteral("line"),
                          std::move(features), {}, std::move(extent), std::move(wkt));
}

// Features of one, four and five points in turn at random places of the projected extent.
std::vector<MapLayerSource> scatteredLayers(std::int64_t featureCount)
{
    // Same seed, ranges and order of draws as the reader bench's scatteredStream, but with
    // absolute coordinates.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> position(0.0, kExtent - 600.0);
    std::uniform_real_distribution<double> step(0.0, 200.0);
    std::vector<formloom::MapFeaturePointer> features;
    features.reserve(static_cast<std::size_t>(featureCount));
    for (std::int64_t id = 0; id < featureCount; ++id) {
        // id 0 is a point, id 1 a four-point line, id 2 a five-point polygon, id 3 a point again.
        const int kind = static_cast<int>(id % 3);
        const int points = kind == 0 ? 1 : kind == 1 ? 4 : 5;
        std::vector<double> xy;
        xy.reserve(2 * static_cast<std::size_t>(points));
        double x = kOriginX + position(random);
        double y = kOriginY + position(random);
        for (int i = 0; i < points; ++i) {
            xy.push_back(x);
            xy.push_back(y);
            x += step(random);
            y += step(random);
        }
        MapGeometry geometry = kind == 0   ? MapGeometry::point(xy[0], xy[1])
                               : kind == 1 ? MapGeometry::lineString(std::move(xy))
                                           : MapGeometry::polygon(std::move(xy), {5});
        // Feature ids start at 1 here and at 0 in millionVertices.
        features.push_back(formloom::makeMapFeature(id + 1, std::move(geometry), MapAttributes()));
    }
    std::vector<MapLayerSource> layers;
    layers.push_back(
        layerOf(std::move(features), {kOriginX, kOriginY, kOriginX + kExtent, kOriginY + kExtent}, kUtm36N));
    return layers;
}

// Builds each count's layers on first use and keeps them for the process, so generation stays out
// of the timings; std::map keeps the returned reference valid when later counts are added.
const std::vector<MapLayerSource>& scattered(std::int64_t featureCount)
{
    static std::map<std::int64_t, std::vector<MapLayerSource>> layers;
    auto& entry = layers[featureCount];
    if (entry.empty())
        entry = scatteredLayers(featureCount);
    return entry;
}

enum class Coordinates { Raw, GeographicWebMercator, UtmWebMercator };

// 100,000 lines of ten points each: geographic in degrees, or projected in UTM metres.
std::vector<MapLayerSource> millionVertices(Coordinates coordinates)
{
    // Only the geographic case uses degrees; Raw and UTM both take values in UTM metres and carry
    // the UTM WKT, and Raw differs only in packLayers being told not to project.
    const bool geographic = coordinates == Coordinates::GeographicWebMercator;
    const double originX = geographic ? 30.0 : kOriginX;
    const double originY = geographic ? 35.0 : kOriginY;
    const double size = geographic ? 1.0 : kExtent;
    std::mt19937 random(11);
    // Geographic lines start between 30° and 30.99° east and 35° and 35.99° north and step up to
    // 0.001°; projected lines start up to 99,000 m from the origin and step up to 100 m, nine
    // steps for ten points.
    std::uniform_real_distribution<double> position(0.0, size * 0.99);
    std::uniform_real_distribution<double> step(0.0, size / 1000.0);
    std::vector<formloom::MapFeaturePointer> features;
    features.reserve(100'000);
    for (std::int64_t id = 0; id < 100'000; ++id) {
        std::vector<double> xy;
        xy.reserve(20);
        double x = originX + position(random);
        double y = originY + position(random);
        for (int i = 0; i < 10; ++i) {
            xy.push_back(x);
            xy.push_back(y);
            x += step(random);
            y += step(random);
        }
        features.push_back(formloom::makeMapFeature(id, MapGeometry::lineString(std::move(xy)), MapAttributes()));
    }
    std::vector<MapLayerSource> layers;
    // The geographic layer gets no WKT.
    layers.push_back(layerOf(std::move(features), {originX, originY, originX + size, originY + size},
                             geographic ? std::nullopt : std::optional<QString>(kUtm36N)));
    return layers;
}

const char* labelOf(Coordinates coordinates)
{
    return coordinates == Coordinates::Raw                     ? "raw"
           : coordinates == Coordinates::GeographicWebMercator ? "geographic to Web Mercator"
                                                               : "UTM to Web Mercator";
}

void BM_PackScattered(benchmark::State& state)
{
    const std::vector<MapLayerSource>& layers = scattered(state.range(0));
    // The second argument of ArgsProduct chooses between raw and Web Mercator output.
    const bool webMercator = state.range(1) != 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        QByteArray stream = NativeMapStreamWriter::packLayers(layers, webMercator);
        bytes = stream.size();
        benchmark::DoNotOptimize(stream.data());
    }
    // The size of the last stream times the iteration count, the stream being the same size in
    // every iteration.
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["stream_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_PackMillionVertices(benchmark::State& state)
{
    // DenseRange(0, 2) maps onto the enum's order: 0 raw, 1 geographic, 2 UTM.
    const auto coordinates = static_cast<Coordinates>(state.range(0));
    const std::vector<MapLayerSource> layers = millionVertices(coordinates);
    for (auto _ : state) {
        QByteArray stream = NativeMapStreamWriter::packLayers(layers, coordinates != Coordinates::Raw);
        benchmark::DoNotOptimize(stream.data());
    }
    state.SetLabel(labelOf(coordinates));
}

void BM_PackMillionVerticesPoolVersusThreads(benchmark::State& state)
{
    const auto coordinates = static_cast<Coordinates>(state.range(0));
    const std::vector<MapLayerSource> layers = millionVertices(coordinates);
    // The executor is handed to packLayers as well, so the job and packLayers' own parallel work
    // both run on the executor being compared.
    formloom::bench::comparePoolWithThreads(state, [&](formloom::platform::Executor& executor) {
        QByteArray stream = NativeMapStreamWriter::packLayers(layers, coordinates != Coordinates::Raw, {}, executor);
        benchmark::DoNotOptimize(stream.data());
    });
    state.SetLabel(labelOf(coordinates));
}

void BM_SnapshotLayers(benchmark::State& state)
{
    const std::vector<MapLayerSource>& layers = scattered(state.range(0));
    for (auto _ : state) {
        // The copy is made and destroyed within each iteration, so both are timed.
        std::vector<MapLayerSource> copy = layers;
        benchmark::DoNotOptimize(copy.data());
    }
}

} // namespace

// Three feature counts by two flags: six runs.
BENCHMARK(BM_PackScattered)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->ArgNames({"features", "webMercator"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PackMillionVertices)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
// UseManualTime is required because comparePoolWithThreads reports each iteration's time itself;
// 31 iterations give an odd number of samples, so the median is a single middle run.
BENCHMARK(BM_PackMillionVerticesPoolVersusThreads)
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(31);
BENCHMARK(BM_SnapshotLayers)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
