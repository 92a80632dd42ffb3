// Shapefile set → KVX package → layers again, on a generated set of 100,000 lines of 10
// vertices (1,000,000 vertices, UTM coordinates, four attribute columns) and on the largest
// real set in the fixture cache; and the same conversion by GDAL's ogr2ogr to GeoJSON as the
// reference. Each step reports its wall time ("Time", real time) and the peak resident memory
// of the process while it ran ("peak_MiB", with "base_MiB" resident before it); ogr2ogr
// reports its own peak.
#include "core/atomic_file.h"
#include "core/date_time.h"
#include "services/kvx_package_service.h"
#include "services/shapefile_compiler_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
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
// The generated set, written once per run with plain byte writes.

class Bytes {
public:
    void bigI32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            data.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    void littleI32(std::int32_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        for (int shift = 0; shift <= 24; shift += 8)
            data.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    void littleU16(std::uint16_t v)
    {
        data.push_back(static_cast<char>(v & 0xFF));
        data.push_back(static_cast<char>(v >> 8));
    }
    void littleF64(double v)
    {
        const auto u = std::bit_cast<std::uint64_t>(v);
        for (int shift = 0; shift <= 56; shift += 8)
            data.push_back(static_cast<char>((u >> shift) & 0xFF));
    }
    void text(const std::string& s, std::size_t width)
    {
        std::string padded = s.substr(0, width);
        padded.resize(width, ' ');
        data += padded;
    }
    void rightAligned(const std::string& s, std::size_t width)
    {
        data += std::string(width > s.size() ? width - s.size() : 0, ' ') + s.substr(0, width);
    }

    QByteArray bytes() const { return QByteArray(data.data(), static_cast<qsizetype>(data.size())); }

    std::string data;
};

void shpHeader(Bytes& out, std::int32_t lengthWords, const double box[4])
{
    out.bigI32(9994);
    for (int i = 0; i < 5; ++i)
        out.bigI32(0);
    out.bigI32(lengthWords);
    out.littleI32(1000);
    out.littleI32(3);
    for (int i = 0; i < 4; ++i)
        out.littleF64(box[i]);
    for (int i = 0; i < 4; ++i)
        out.littleF64(0.0);
}

const QString& generatedSet()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/formloom-bench-XXXXXX"));
    static const QString shp = [] {
        std::mt19937_64 random(20240501);
        std::uniform_real_distribution<double> start(0.0, 1.0);
        std::uniform_real_distribution<double> step(1.0, 50.0);
        std::vector<double> xy;
        xy.reserve(2 * std::size_t(kFeatures) * kVerticesPerFeature);
        double box[4] = {1e300, 1e300, -1e300, -1e300};
        for (int f = 0; f < kFeatures; ++f) {
            double x = 300000.0 + 400000.0 * start(random);
            double y = 4000000.0 + 1000000.0 * start(random);
            for (int v = 0; v < kVerticesPerFeature; ++v) {
                x += step(random);
                y += step(random) - 25.0;
                xy.push_back(x);
                xy.push_back(y);
                box[0] = std::min(box[0], x);
                box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x);
                box[3] = std::max(box[3], y);
            }
        }

        const int contentWords = (4 + 32 + 4 + 4 + 4 + 16 * kVerticesPerFeature) / 2;
        Bytes shp;
        Bytes shx;
        shp.data.reserve(100 + std::size_t(kFeatures) * (8 + 2 * contentWords));
        shpHeader(shp, 50 + kFeatures * (4 + contentWords), box);
        shpHeader(shx, 50 + kFeatures * 4, box);
        for (int f = 0; f < kFeatures; ++f) {
            shx.bigI32(static_cast<std::int32_t>(shp.data.size() / 2));
            shx.bigI32(contentWords);
            shp.bigI32(f + 1);
            shp.bigI32(contentWords);
            shp.littleI32(3);
            const double* points = xy.data() + 2 * std::size_t(f) * kVerticesPerFeature;
            double fbox[4] = {1e300, 1e300, -1e300, -1e300};
            for (int v = 0; v < kVerticesPerFeature; ++v) {
                fbox[0] = std::min(fbox[0], points[2 * v]);
                fbox[1] = std::min(fbox[1], points[2 * v + 1]);
                fbox[2] = std::max(fbox[2], points[2 * v]);
                fbox[3] = std::max(fbox[3], points[2 * v + 1]);
            }
            for (double b : fbox)
                shp.littleF64(b);
            shp.littleI32(1);
            shp.littleI32(kVerticesPerFeature);
            shp.littleI32(0);
            for (int i = 0; i < 2 * kVerticesPerFeature; ++i)
                shp.littleF64(points[i]);
        }

        struct Column {
            const char* name;
            char type;
            int length;
            int decimals;
        };
        const Column columns[] = {{"ID", 'N', 10, 0}, {"NAME", 'C', 24, 0}, {"LENGTH", 'N', 18, 6}, {"SURVEYED", 'D', 8, 0}};
        int recordLength = 1;
        for (const Column& c : columns)
            recordLength += c.length;
        Bytes dbf;
        dbf.data += char(0x03);
        dbf.data += char(124);
        dbf.data += char(5);
        dbf.data += char(1);
        dbf.littleI32(kFeatures);
        dbf.littleU16(static_cast<std::uint16_t>(32 + 32 * std::size(columns) + 1));
        dbf.littleU16(static_cast<std::uint16_t>(recordLength));
        dbf.data.append(20, '\0');
        for (const Column& c : columns) {
            std::string name(c.name);
            name.resize(11, '\0');
            dbf.data += name;
            dbf.data += c.type;
            dbf.data.append(4, '\0');
            dbf.data += static_cast<char>(c.length);
            dbf.data += static_cast<char>(c.decimals);
            dbf.data.append(14, '\0');
        }
        dbf.data += char(0x0D);
        std::uniform_real_distribution<double> length(10.0, 5000.0);
        char number[64];
        for (int f = 0; f < kFeatures; ++f) {
            dbf.data += ' ';
            dbf.rightAligned(std::to_string(f + 1), 10);
            dbf.text("Road segment " + std::to_string(f + 1), 24);
            std::snprintf(number, sizeof number, "%.6f", length(random));
            dbf.rightAligned(number, 18);
            std::snprintf(number, sizeof number, "2024%02d%02d", 1 + f % 12, 1 + f % 28);
            dbf.text(number, 8);
        }
        dbf.data += char(0x1A);

        const QString base = folder.filePath(QStringLiteral("generated_roads"));
        writeFileAtomically(base + QStringLiteral(".shp"), shp.bytes());
        writeFileAtomically(base + QStringLiteral(".shx"), shx.bytes());
        writeFileAtomically(base + QStringLiteral(".dbf"), dbf.bytes());
        writeFileAtomically(base + QStringLiteral(".prj"),
                            QByteArrayLiteral("PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\","
                                              "SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],PRIMEM[\"Greenwich\",0.0],"
                                              "UNIT[\"Degree\",0.0174532925199433]],PROJECTION[\"Transverse_Mercator\"],"
                                              "PARAMETER[\"False_Easting\",500000.0],PARAMETER[\"False_Northing\",0.0],"
                                              "PARAMETER[\"Central_Meridian\",15.0],PARAMETER[\"Scale_Factor\",0.9996],"
                                              "PARAMETER[\"Latitude_Of_Origin\",0.0],UNIT[\"Meter\",1.0]]"));
        return base + QStringLiteral(".shp");
    }();
    return shp;
}

// The largest shapefile of the fixture cache (filled by scripts/fetch-shapefile-fixtures),
// or nothing when the cache is empty.
const std::optional<QString>& largestRealSet()
{
    static const std::optional<QString> found = []() -> std::optional<QString> {
        QProcess fetch;
        fetch.start(QStringLiteral(FORMLOOM_SCRIPTS_DIR "/fetch-shapefile-fixtures"),
                    {QStringLiteral(FORMLOOM_FIXTURE_CACHE)});
        fetch.waitForFinished(300000);
        std::optional<QString> largest;
        qint64 largestSize = -1;
        QDirIterator it(QStringLiteral(FORMLOOM_FIXTURE_CACHE), {QStringLiteral("*.shp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            if (info.size() > largestSize) {
                largestSize = info.size();
                largest = info.filePath();
            }
        }
        return largest;
    }();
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
    {
        std::vector<MapLayerSource> layers;
        layers.push_back(ShapefileCompilerService().compileInWorker(*shp));
        KvxPackageService().writePackage(layers, package, QStringLiteral("bench"), kCreatedAt);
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

// ogr2ogr -f GeoJSON on the same set, its wall time measured here and its peak memory
// reported by the kernel for the child.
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
        rusage usage{};
        wait4(child, &status, 0, &usage);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ogr2ogr failed");
            return;
        }
        peakMiB = std::max(peakMiB, double(usage.ru_maxrss) / 1024.0);
    }
    state.counters["peak_MiB"] = peakMiB;
    state.counters["geojson_MiB"] = double(QFileInfo(out).size()) / (1024.0 * 1024.0);
}

} // namespace

// Argument 0: the generated set; 1: the largest real set.
BENCHMARK(BM_Compile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WriteOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompileAndWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Ogr2ogrGeoJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadSimplified)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
