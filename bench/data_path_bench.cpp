// The data path end to end, each step a process of its own so its wall time, CPU time and
// peak memory are its own: compiling a shapefile set and writing the package
// (`formloom-probe compile`), opening it as the Data Viewer does (`formloom-probe pack`:
// read with display simplification, then packed for the renderer), and GDAL on the same
// data as the peer (`ogr2ogr -f GPKG`, then `ogrinfo -q -al -geom=SUMMARY` on that GPKG).
// Runs on a generated set of 1,000,000 line vertices, on one of 1,000,000 points, on
// coastline-like lines of very uneven length and country-like polygons of a few huge
// features (about 10 M vertices each), and on the largest real set of the fixture cache;
// prints one table with the medians of alternating runs and the ratios to the peer. Cores
// are the process's CPU time over its wall time; for open also those of reading and packing
// alone, timed in this process.
// Open's peak memory is given whole, above the probe's start-up (its peak on a package of
// one feature), and above both start-up and the byte stream the pack makes for the renderer
// (what the open layers take); and a package of point features that inflates to about 297 MB
// from a few MB is opened on its own. FORMLOOM_BENCH_PROBE names another probe to time (an
// older build); arguments name the sets to run (all when none).
#include "platform/threads/thread_pool.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"
#include "services/shapefile_compiler_service.h"
#include "support/generated_shapefile_set.h"

#include "largest_real_shapefile_set.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace formloom;

namespace {

constexpr int kRuns = 3;

struct Run {
    double wallSeconds = 0.0;
    double cpuSeconds = 0.0;
    double peakMiB = 0.0;
    bool ok = false;
};

// The high-water mark of a running child's resident set once it runs `name` (before its
// exec the mark is this process's).
std::optional<double> childPeakMiB(pid_t child, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    bool running = false;
    while (std::getline(status, line)) {
        if (line.rfind("Name:", 0) == 0)
            running = name.rfind(line.substr(line.find_first_not_of(" \t", 5)), 0) == 0;
        else if (running && line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return std::nullopt;
}

// Runs `program` with `arguments`, output thrown away, and measures it.
Run measure(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const std::string name = program.substr(program.rfind('/') + 1);

    Run run;
    const auto start = std::chrono::steady_clock::now();
    // Spawned, not forked: a fork copies the page tables of this process (which has held
    // large layers) into every child before its exec, time that neither program spends.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = wait4(child, &status, WNOHANG, &usage);
        if (done == child)
            break;
        if (const std::optional<double> peak = childPeakMiB(child, name))
            run.peakMiB = std::max(run.peakMiB, *peak);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wallSeconds < b.wallSeconds; });
    Run middle = runs[runs.size() / 2];
    for (const Run& run : runs)
        middle.ok = middle.ok && run.ok;
    return middle;
}

// A geographic .prj of WGS 84, as most world-wide sets carry.
const QByteArray kGeographicPrj =
    QByteArrayLiteral("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
                      "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]");

// Writes <folder>/<name>.shp, .shx, .dbf and, when given, .prj; returns the path of the .shp.
QString writeSet(const QString& folder, const QString& name, const test::ShpBytes& shp, const test::DbfBytes& dbf,
                 const std::optional<QByteArray>& prj)
{
    const QString base = QDir(folder).filePath(name);
    writeFileAtomically(base + QStringLiteral(".shp"), shp.bytes());
    writeFileAtomically(base + QStringLiteral(".shx"), shp.indexBytes());
    writeFileAtomically(base + QStringLiteral(".dbf"), dbf.bytes());
    if (prj)
        writeFileAtomically(base + QStringLiteral(".prj"), *prj);
    return base + QStringLiteral(".shp");
}

// 1,000,000 points with an id and a name each, in longitude and latitude (no .prj).
QString writeGeneratedPointSet(const QString& folder)
{
    constexpr int kPoints = 1'000'000;
    std::mt19937_64 random(20240502);
    std::uniform_real_distribution<double> longitude(5.0, 15.0);
    std::uniform_real_distribution<double> latitude(45.0, 55.0);
    test::ShpBytes shp(1, {5.0, 45.0, 15.0, 55.0});
    test::DbfBytes dbf;
    dbf.field("ID", 'N', 10).field("NAME", 'C', 16);
    for (int i = 0; i < kPoints; ++i) {
        shp.record(test::pointContent(longitude(random), latitude(random)));
        dbf.record({std::to_string(i + 1), "Point " + std::to_string(i + 1)});
    }
    return writeSet(folder, QStringLiteral("generated_points"), shp, dbf, std::nullopt);
}

// Keeps a walk inside the world's longitudes and latitudes by turning it back at the edges.
double reflected(double value, double low, double high)
{
    if (value < low)
        return low + (low - value);
    if (value > high)
        return high - (value - high);
    return value;
}

// Coastline-like lines in longitude and latitude: about 200,000 lines whose lengths have a
// long tail (most under 100 vertices, a few hundred over 10,000, about 10 M vertices in all
// once the compiler has thinned the longest), each a walk of short steps that turns a little
// at every vertex, so that display simplification drops part of them.
QString writeGeneratedCoastlineSet(const QString& folder)
{
    constexpr int kLines = 200'000;
    std::mt19937_64 random(20240503);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> turn(0.0, 0.35);
    test::ShpBytes shp(3, {-180.0, -90.0, 180.0, 90.0});
    test::DbfBytes dbf;
    dbf.field("featurecla", 'C', 16).field("scalerank", 'N', 4).field("min_zoom", 'N', 6, 1);
    test::Part line;
    for (int f = 0; f < kLines; ++f) {
        // A Pareto tail: half the lines under 14 vertices, one in 1,500 over 10,000.
        const double tail = 7.0 / std::pow(1.0 - unit(random), 1.0);
        const std::size_t vertices = std::size_t(std::clamp(tail, 2.0, 60'000.0));
        double x = -180.0 + 360.0 * unit(random);
        double y = -80.0 + 160.0 * unit(random);
        double heading = 2.0 * M_PI * unit(random);
        line.clear();
        for (std::size_t v = 0; v < vertices; ++v) {
            line.emplace_back(x, y);
            heading += turn(random);
            const double step = 0.002 + 0.004 * unit(random);
            x = reflected(x + step * std::cos(heading), -180.0, 180.0);
            y = reflected(y + step * std::sin(heading), -90.0, 90.0);
        }
        shp.record(test::partsContent(3, {line}));
        char zoom[16];
        std::snprintf(zoom, sizeof zoom, "%.1f", 1.0 + double(f % 9));
        dbf.record({f % 17 == 0 ? "Country" : "Coastline", std::to_string(f % 11), zoom});
    }
    return writeSet(folder, QStringLiteral("generated_coastlines"), shp, dbf, kGeographicPrj);
}

// One ring around (cx, cy) of `vertices` positions, closed, about `radius` degrees wide with
// a jagged edge.
void appendRing(std::vector<test::Part>& rings, double cx, double cy, double radius, std::size_t vertices,
                std::mt19937_64& random)
{
    std::normal_distribution<double> jag(0.0, 1.0);
    test::Part& ring = rings.emplace_back();
    ring.reserve(vertices);
    double wobble = 0.0;
    for (std::size_t v = 0; v + 1 < vertices; ++v) {
        const double angle = 2.0 * M_PI * double(v) / double(vertices - 1);
        wobble = 0.9 * wobble + 0.1 * jag(random);
        const double r = radius * (1.0 + 0.25 * wobble) + 0.0008 * jag(random);
        ring.emplace_back(reflected(cx + r * std::cos(angle), -180.0, 180.0),
                          reflected(cy + r * std::sin(angle), -90.0, 90.0));
    }
    ring.push_back(ring.front());
}

// Country-like polygons in longitude and latitude: 250 features of about 9 M vertices in
// all, a few holding a million or more, in many rings each (a mainland, lakes as holes inside
// it, islands around it), every ring within the compiler's 4,000 positions.
QString writeGeneratedCountrySet(const QString& folder)
{
    constexpr int kCountries = 250;
    std::mt19937_64 random(20240504);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The large ones at places of their own in the table, as in an alphabetical list.
    std::vector<int> rank(kCountries);
    for (int i = 0; i < kCountries; ++i)
        rank[std::size_t(i)] = i;
    std::shuffle(rank.begin(), rank.end(), random);
    test::ShpBytes shp(5, {-180.0, -90.0, 180.0, 90.0});
    test::DbfBytes dbf;
    dbf.field("NAME", 'C', 40).field("ISO_A3", 'C', 3).field("POP_EST", 'N', 12);
    std::vector<test::Part> rings;
    for (int f = 0; f < kCountries; ++f) {
        const std::size_t budget = std::size_t(2.6e6 / std::pow(double(rank[std::size_t(f)] + 1), 1.25));
        const double cx = -170.0 + 340.0 * unit(random);
        const double cy = -60.0 + 130.0 * unit(random);
        const double spread = 2.0 + 20.0 * std::min(1.0, double(budget) / 1e6);
        rings.clear();
        std::size_t used = 0;
        // The mainland, then its lakes, then islands until the budget is spent.
        const std::size_t mainland = std::min<std::size_t>(4000, std::max<std::size_t>(budget / 2, 8));
        const double mainlandRadius = 0.003 * double(mainland) / (2.0 * M_PI);
        appendRing(rings, cx, cy, mainlandRadius, mainland, random);
        used += mainland;
        for (int lake = 0; lake < 3 && used < budget; ++lake) {
            const std::size_t vertices = std::min<std::size_t>(budget - used + 4, 40 + std::size_t(400 * unit(random)));
            appendRing(rings, cx + mainlandRadius * (unit(random) - 0.5) * 0.6,
                       cy + mainlandRadius * (unit(random) - 0.5) * 0.6, 0.05 * mainlandRadius, vertices, random);
            used += vertices;
        }
        while (used < budget) {
            const double tail = 6.0 / std::pow(1.0 - unit(random), 1.0 / 0.8);
            const std::size_t vertices = std::min(budget - used + 4, std::size_t(std::clamp(tail, 4.0, 4000.0)));
            appendRing(rings, cx + spread * (unit(random) - 0.5), cy + spread * (unit(random) - 0.5),
                       0.003 * double(vertices) / (2.0 * M_PI), vertices, random);
            used += vertices;
        }
        shp.record(test::partsContent(5, rings));
        dbf.record({"Country " + std::to_string(f + 1), std::string(1, char('A' + f % 26)) + "XX",
                    std::to_string(1000 + 7919 * f)});
    }
    return writeSet(folder, QStringLiteral("generated_countries"), shp, dbf, kGeographicPrj);
}

// The system's load averages over 1, 5 and 15 minutes: the other programs that the runs
// share the processor cores with.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

void printRow(const char* step, const Run& run, std::optional<double> peer, const char* versus)
{
    std::printf("  %-34s %8.3f s  %5.2f cores  %8.1f MiB", step, run.wallSeconds,
                run.wallSeconds > 0 ? run.cpuSeconds / run.wallSeconds : 0.0, run.peakMiB);
    if (peer)
        std::printf("   %5.2fx %s", *peer, versus);
    else if (*versus != 0)
        std::printf("   %s", versus);
    if (!run.ok)
        std::printf("   (FAILED)");
    std::printf("\n");
}

// CPU time of this process so far, all its threads.
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Opening `package` in this process as the Data Viewer does, reading it with display
// simplification and packing the stream for the renderer: the parallel phases of the
// probe's pack without its start-up and its write of the stream to a file. No peak: this
// process has held other data before.
Run openInProcess(const QString& package)
{
    Run run;
    const double cpu = processCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    try {
        const std::vector<MapLayerSource> layers = KvxPackageService().readPackage(package);
        run.ok = !NativeMapStreamWriter::packLayers(layers, false).isEmpty();
    } catch (const std::exception&) {
        run.ok = false;
    }
    run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = processCpuSeconds() - cpu;
    return run;
}

// The probe timed for opening.
std::string probeProgram()
{
    const char* other = std::getenv("FORMLOOM_BENCH_PROBE");
    return other != nullptr && *other != 0 ? std::string(other) : std::string(FORMLOOM_PROBE);
}

// The peak of the probe's pack on a package of one point: what start-up alone takes.
double startupPeakMiB(const QString& scratch)
{
    static std::optional<double> peak;
    if (peak)
        return *peak;
    const QString package = scratch + QStringLiteral("/startup.kvx");
    MapLayerSource layer(QStringLiteral("one"), QStringLiteral("One"), QString(), QStringLiteral("point"),
                         MapFeatureList({makeMapFeature(1, MapGeometry::point(10.0, 50.0), MapAttributes())}), {},
                         {10.0, 50.0, 10.0, 50.0}, std::nullopt);
    KvxPackageService().writePackage({layer}, package, QStringLiteral("one"), DateTime::nowUtc());
    std::vector<Run> runs;
    for (int i = 0; i < kRuns; ++i)
        runs.push_back(
            measure(probeProgram(), {"pack", package.toStdString(), (scratch + "/startup.lcn1").toStdString()}));
    peak = median(runs).peakMiB;
    return *peak;
}

// Open's peak per vertex and per feature: whole; above start-up; and above start-up and the
// renderer's byte stream of `streamBytes` (its layout fixed, f64 coordinates), which the pack
// holds beside the layers at its end: what the open layers themselves take at the peak.
void printOpenPeak(const Run& open, std::size_t vertices, std::size_t features, double startupMiB,
                   std::uint64_t streamBytes)
{
    const double whole = open.peakMiB * double(1 << 20);
    const double above = std::max(0.0, open.peakMiB - startupMiB) * double(1 << 20);
    const double layers = std::max(0.0, above - double(streamBytes));
    auto perVertex = [vertices](double bytes) { return vertices > 0 ? bytes / double(vertices) : 0.0; };
    auto perFeature = [features](double bytes) { return features > 0 ? bytes / double(features) : 0.0; };
    std::printf("  open peak: %.1f bytes per vertex (target < 40), %.1f bytes per feature (points: target < 100)\n",
                perVertex(whole), perFeature(whole));
    std::printf("    above the %.1f MiB of start-up: %.1f per vertex, %.1f per feature\n", startupMiB, perVertex(above),
                perFeature(above));
    std::printf("    the layers alone (also without the %.1f MiB stream): %.1f per vertex, %.1f per feature\n",
                double(streamBytes) / double(1 << 20), perVertex(layers), perFeature(layers));
}

void benchSet(const QString& shp, const QString& scratch)
{
    std::size_t vertices = 0;
    std::size_t features = 0;
    {
        // Freed before the runs, which share the machine with this process.
        const MapLayerSource layer = ShapefileCompilerService().compileInWorker(shp);
        for (const MapFeaturePointer& feature : layer.features)
            vertices += feature->geometry().positionCount();
        features = layer.features.size();
    }
    std::printf("\n%s: %zu features, %zu vertices, %.1f MiB of .shp; load average %s\n",
                QFileInfo(shp).fileName().toUtf8().constData(), features, vertices,
                double(QFileInfo(shp).size()) / (1 << 20), loadAverage().c_str());

    const std::string probe = FORMLOOM_PROBE;
    const std::string input = shp.toStdString();
    const std::string package = (scratch + QStringLiteral("/bench.kvx")).toStdString();
    const std::string stream = (scratch + QStringLiteral("/bench.lcn1")).toStdString();
    const std::string gpkg = (scratch + QStringLiteral("/bench.gpkg")).toStdString();
    const std::string ogr2ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr")).toStdString();
    const std::string ogrinfo = QStandardPaths::findExecutable(QStringLiteral("ogrinfo")).toStdString();
    const bool gdal = !ogr2ogr.empty() && !ogrinfo.empty();

    std::vector<Run> compile, open, openHere, translate, read;
    for (int i = 0; i < kRuns; ++i) {
        compile.push_back(measure(probe, {"compile", input, package, "--created-at", "2024-05-01T10:20:30.000Z"}));
        open.push_back(measure(probeProgram(), {"pack", package, stream}));
        openHere.push_back(openInProcess(QString::fromStdString(package)));
        if (gdal) {
            QFile::remove(QString::fromStdString(gpkg));
            translate.push_back(measure(ogr2ogr, {"-f", "GPKG", gpkg, input}));
            read.push_back(measure(ogrinfo, {"-q", "-al", "-geom=SUMMARY", gpkg}));
        }
    }
    const Run compileRun = median(compile);
    const Run openRun = median(open);
    std::optional<Run> translateRun, readRun;
    if (gdal) {
        translateRun = median(translate);
        readRun = median(read);
    }
    // A small machine is allowed more of the peer's time for open; a large one must keep
    // most of its cores busy.
    const std::size_t cores = platform::usableProcessorCount();
    const std::string openTarget = cores <= 2 ? "of ogrinfo's GPKG read (target <= 1.5x on 2 cores)"
                                              : "of ogrinfo's GPKG read (target <= 1.0x, cores >= " +
                                                    std::to_string((cores * 3 + 3) / 4) + ")";
    printRow("compile + write (probe compile)", compileRun,
             translateRun ? std::optional<double>(translateRun->wallSeconds / compileRun.wallSeconds) : std::nullopt,
             "faster than ogr2ogr GPKG (target >= 3x)");
    printRow("open (probe pack)", openRun,
             readRun ? std::optional<double>(openRun.wallSeconds / readRun->wallSeconds) : std::nullopt,
             openTarget.c_str());
    printRow("  read + pack in this process", median(openHere), std::nullopt, "(warm heap; no peak)");
    if (gdal) {
        printRow("ogr2ogr -f GPKG", *translateRun, std::nullopt, "");
        printRow("ogrinfo -q -al -geom=SUMMARY", *readRun, std::nullopt, "");
    } else {
        std::printf("  GDAL peers skipped: ogr2ogr/ogrinfo not installed (Debian package gdal-bin)\n");
    }
    std::printf("  load average after the runs: %s\n", loadAverage().c_str());
    printOpenPeak(openRun, vertices, features, startupPeakMiB(scratch),
                  std::uint64_t(QFileInfo(QString::fromStdString(stream)).size()));
    std::fflush(stdout);
}

// A package of point features alike but for their ids, whose one layer member inflates to
// about 297 MB while the package takes under 3 MB, opened as the Data Viewer does.
void benchInflatedPointPackage(const QString& scratch)
{
    constexpr std::size_t kFeatures = 2'700'000;
    const QString package = scratch + QStringLiteral("/inflated_points.kvx");
    {
        const MapAttributeNames names(std::vector<QString>{QStringLiteral("NAME"), QStringLiteral("KIND")});
        std::vector<MapFeaturePointer> features;
        features.reserve(kFeatures);
        for (std::size_t i = 0; i < kFeatures; ++i) {
            // Two ids in turn and one place: text that deflates about 110 to 1.
            features.push_back(
                makeMapFeature(std::int64_t(1 + i % 2), MapGeometry::point(10.0, 50.0),
                               MapAttributes(names, {QStringLiteral("Station"), QStringLiteral("gauge")})));
        }
        MapLayerSource layer(QStringLiteral("points"), QStringLiteral("Points"), QString(), QStringLiteral("point"),
                             std::move(features), {QStringLiteral("NAME"), QStringLiteral("KIND")},
                             {10.0, 50.0, 10.0, 50.0}, std::nullopt);
        KvxPackageService().writePackage({layer}, package, QStringLiteral("points"), DateTime::nowUtc());
    }
    const std::string stream = (scratch + QStringLiteral("/inflated_points.lcn1")).toStdString();
    std::vector<Run> runs, here;
    for (int i = 0; i < kRuns; ++i) {
        runs.push_back(measure(probeProgram(), {"pack", package.toStdString(), stream}));
        here.push_back(openInProcess(package));
    }
    const Run open = median(runs);
    std::printf("\ninflated point package: %.1f MiB on disk, %zu point features (2 text attributes)\n",
                double(QFileInfo(package).size()) / (1 << 20), kFeatures);
    std::printf("  the peer reads no package; the target is the peak alone\n");
    printRow("open (probe pack)", open, std::nullopt, "");
    printRow("  read + pack in this process", median(here), std::nullopt, "(warm heap; no peak)");
    std::printf("  open peak %.0f MiB (target < 1536)\n", open.peakMiB);
    printOpenPeak(open, kFeatures, kFeatures, startupPeakMiB(scratch),
                  std::uint64_t(QFileInfo(QString::fromStdString(stream)).size()));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/formloom-data-path-XXXXXX"));
    std::printf("data path on %u processor cores; medians of %d alternating runs\n",
                unsigned(platform::usableProcessorCount()), kRuns);

    // Arguments, when given, pick the sets by name: lines, points, coastlines, countries,
    // real, inflated. With --write-sets DIR the generated sets are written there, to be
    // compared across builds, and nothing is timed.
    QStringList wanted = application.arguments().mid(1);
    if (wanted.size() == 2 && wanted.front() == QLatin1String("--write-sets")) {
        QDir().mkpath(wanted.back());
        test::writeGeneratedLineSet(wanted.back(), 100'000, 10);
        writeGeneratedPointSet(wanted.back());
        writeGeneratedCoastlineSet(wanted.back());
        writeGeneratedCountrySet(wanted.back());
        return 0;
    }
    const auto runs = [&wanted](const char* set) { return wanted.isEmpty() || wanted.contains(QLatin1String(set)); };
    const QString generatedFolder = scratch.path() + QStringLiteral("/generated");
    QDir().mkpath(generatedFolder);
    if (runs("lines"))
        benchSet(test::writeGeneratedLineSet(generatedFolder, 100'000, 10), scratch.path());
    if (runs("points"))
        benchSet(writeGeneratedPointSet(generatedFolder), scratch.path());
    if (runs("coastlines"))
        benchSet(writeGeneratedCoastlineSet(generatedFolder), scratch.path());
    if (runs("countries"))
        benchSet(writeGeneratedCountrySet(generatedFolder), scratch.path());

    if (!runs("real")) {
    } else if (const std::optional<QString> real = bench::findLargestRealShapefileSet())
        benchSet(*real, scratch.path());
    else
        std::printf("\nno real shapefile set in the fixture cache (offline?): skipped\n");
    if (runs("inflated"))
        benchInflatedPointPackage(scratch.path());
    return 0;
}
