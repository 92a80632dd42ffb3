// Shapefile set → KVX package → layers again, on a generated set of 100,000 lines of 10
// vertices (1,000,000 vertices, UTM coordinates, four attribute columns) and on the largest
// real set in the fixture cache; and the same conversion by GDAL's ogr2ogr to GeoJSON as the
// reference. Each step reports its wall time ("Time", real time) and the peak resident memory
// of the process while it ran ("peak_MiB", with "base_MiB" resident before it); for ogr2ogr
// its own peak. Compiling, and compiling and writing, also run as background jobs on the
// worker pool and on threads of their own as before the pool, side by side.
#include "core/atomic_file.h"
#include "core/date_time.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"
#include "services/shapefile_conversion.h"
#include "support/generated_shapefile_set.h"

#include "largest_real_shapefile_set.h"
#include "pool_comparison.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

using namespace formloom;

namespace {

constexpr int kFeatures = 100'000;
constexpr int kVerticesPerFeature = 10;

// ---------------------------------------------------------------------------------------
// Peak memory: Linux resets the high-water mark of the resident set when "5" is written to
// clear_refs.

double statusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    }
    return 0.0;
}

class PeakMemory {
public:
    PeakMemory()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        base_ = statusMiB("VmRSS:");
    }
    void report(benchmark::State& state) const
    {
        state.counters["base_MiB"] = base_;
        state.counters["peak_MiB"] = statusMiB("VmHWM:");
    }

private:
    double base_ = 0.0;
};

// ---------------------------------------------------------------------------------------
// The generated set, written once per run.

const QString& generatedSet()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/formloom-bench-XXXXXX"));
    static const QString shp = test::writeGeneratedLineSet(folder.path(), kFeatures, kVerticesPerFeature);
    return shp;
}

// The largest shapefile of the fixture cache (filled by scripts/fetch-shapefile-fixtures),
// or nothing when the cache is empty.
const std::optional<QString>& largestRealSet()
{
    static const std::optional<QString> found = bench::findLargestRealShapefileSet();
    return found;
}

const QString& scratchFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/formloom-bench-out-XXXXXX"));
    static const QString path = folder.path();
    return path;
}

QString packageFor(const QString& shp)
{
    return scratchFolder() + QLatin1Char('/') + QFileInfo(shp).completeBaseName() + QStringLiteral(".kvx");
}

const DateTime kCreatedAt = DateTime::fromMicroseconds(1'714'558'830'000'000, true);

std::optional<QString> setFor(benchmark::State& state, int which)
{
    if (which == 0)
        return generatedSet();
    if (!largestRealSet())
        state.SkipWithError("no real shapefile set in the fixture cache (offline?)");
    return largestRealSet();
}

void setLabel(benchmark::State& state, const QString& shp)
{
    state.SetLabel(QFileInfo(shp).fileName().toStdString());
}

// ---------------------------------------------------------------------------------------

void BM_Compile(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    const PeakMemory peak;
    std::size_t vertices = 0;
    for (auto _ : state) {
        MapLayerSource layer = ShapefileCompilerService().compileInWorker(*shp);
        vertices = 0;
        for (const MapFeaturePointer& feature : layer.features)
            vertices += feature->geometry().positionCount();
        benchmark::DoNotOptimize(layer);
    }
    peak.report(state);
    state.counters["vertices"] = double(vertices);
}

void BM_CompileAndWrite(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    const PeakMemory peak;
    for (auto _ : state) {
        std::vector<MapLayerSource> layers;
        layers.push_back(ShapefileCompilerService().compileInWorker(*shp));
        KvxPackageService().writePackage(layers, packageFor(*shp), QStringLiteral("bench"), kCreatedAt);
    }
    peak.report(state);
    state.counters["package_MiB"] = double(QFileInfo(packageFor(*shp)).size()) / (1024.0 * 1024.0);
}

void BM_WriteOnly(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    std::vector<MapLayerSource> layers;
    layers.push_back(ShapefileCompilerService().compileInWorker(*shp));
    const PeakMemory peak;
    for (auto _ : state)
        KvxPackageService().writePackage(layers, packageFor(*shp), QStringLiteral("bench"), kCreatedAt);
    peak.report(state);
}

void readBenchmark(benchmark::State& state, KvxGeometry geometry)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    const QString package = packageFor(*shp);
    static QSet<QString> written;
    if (!written.contains(package)) {
        std::vector<MapLayerSource> layers;
        layers.push_back(ShapefileCompilerService().compileInWorker(*shp));
        KvxPackageService().writePackage(layers, package, QStringLiteral("bench"), kCreatedAt);
        written.insert(package);
    }
    const PeakMemory peak;
    std::size_t vertices = 0;
    for (auto _ : state) {
        const std::vector<MapLayerSource> layers = KvxPackageService().readPackage(package, geometry);
        vertices = 0;
        for (const MapFeaturePointer& feature : layers.front().features)
            vertices += feature->geometry().positionCount();
        benchmark::DoNotOptimize(layers);
    }
    peak.report(state);
    state.counters["vertices"] = double(vertices);
}

void BM_ReadSimplified(benchmark::State& state)
{
    readBenchmark(state, KvxGeometry::DisplaySimplified);
}

void BM_ReadFull(benchmark::State& state)
{
    readBenchmark(state, KvxGeometry::Full);
}

void BM_CompilePoolVersusThreads(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    bench::comparePoolWithThreads(state, [&](platform::Executor&) {
        MapLayerSource layer = ShapefileCompilerService().compileInWorker(*shp);
        benchmark::DoNotOptimize(layer);
    });
}

void BM_CompileAndWritePoolVersusThreads(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    bench::comparePoolWithThreads(state, [&](platform::Executor& executor) {
        convertShapefileToPackage(*shp, packageFor(*shp), QStringLiteral("bench"), kCreatedAt, {}, executor);
    });
}

// The peak resident memory of a running child once it runs `name`: its own high-water
// mark, which the kernel's child usage cannot give (that counts the memory of this process
// at the fork). Nothing before the child has started `name`.
std::optional<double> childPeakMiB(pid_t child, const char* name)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    bool running = false;
    while (std::getline(status, line)) {
        if (line.rfind("Name:", 0) == 0)
            running = line.find(name) != std::string::npos;
        else if (running && line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return std::nullopt;
}

// ogr2ogr -f GeoJSON on the same set: its wall time measured here, its peak memory read from
// the kernel every millisecond while it runs.
void BM_Ogr2ogrGeoJson(benchmark::State& state)
{
    const std::optional<QString> shp = setFor(state, int(state.range(0)));
    if (!shp)
        return;
    setLabel(state, *shp);
    const QString ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (ogr2ogr.isEmpty()) {
        state.SkipWithError("ogr2ogr is not installed (Debian package gdal-bin)");
        return;
    }
    const QString out = scratchFolder() + QStringLiteral("/reference.geojson");
    const QByteArray program = ogr2ogr.toLocal8Bit();
    const QByteArray input = shp->toLocal8Bit();
    const QByteArray output = out.toLocal8Bit();
    double peakMiB = 0.0;
    for (auto _ : state) {
        QFile::remove(out);
        const pid_t child = fork();
        if (child == 0) {
            const int devNull = ::open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            dup2(devNull, 2);
            execl(program.constData(), program.constData(), "-f", "GeoJSON", output.constData(), input.constData(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (const std::optional<double> peak = childPeakMiB(child, "ogr2ogr"))
                peakMiB = std::max(peakMiB, *peak);
            usleep(1000);
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["geojson_MiB"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
}

} // namespace

// Argument 0: the generated set; 1: the largest real set.
BENCHMARK(BM_Compile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompileAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompilePoolVersusThreads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(11);
BENCHMARK(BM_CompileAndWritePoolVersusThreads)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(21);
BENCHMARK(BM_Ogr2ogrGeoJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadSimplified)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
