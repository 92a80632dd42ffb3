// The data path end to end, each step a process of its own so its wall time, CPU time and
// peak memory are its own: compiling a shapefile set and writing the package
// (`formloom-probe compile`), opening it as the Data Viewer does (`formloom-probe pack`:
// read with display simplification, then packed for the renderer), and GDAL on the same
// data as the peer (`ogr2ogr -f GPKG`, then `ogrinfo -q -al -geom=SUMMARY` on that GPKG).
// Runs on a generated set of 1,000,000 line vertices, on one of 1,000,000 points and on the
// largest real set of the fixture cache; prints one table with the medians of alternating
// runs and the ratios to the peer. Cores are the process's CPU time over its wall time; for
// open also those of reading and packing alone, timed in this process.
// Open's peak memory is given whole, above the probe's start-up (its peak on a package of
// one feature), and above both start-up and the byte stream the pack makes for the renderer
// (what the open layers take); and a package of point features that inflates to about 297 MB
// from a few MB is opened on its own. FORMLOOM_BENCH_PROBE names another probe to time (an older build).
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
    const QString base = QDir(folder).filePath(QStringLiteral("generated_points"));
    writeFileAtomically(base + QStringLiteral(".shp"), shp.bytes());
    writeFileAtomically(base + QStringLiteral(".shx"), shp.indexBytes());
    writeFileAtomically(base + QStringLiteral(".dbf"), dbf.bytes());
    return base + QStringLiteral(".shp");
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
    printRow("compile + write (probe compile)", compileRun,
             translateRun ? std::optional<double>(translateRun->wallSeconds / compileRun.wallSeconds) : std::nullopt,
             "faster than ogr2ogr GPKG (target >= 2x)");
    printRow("open (probe pack)", openRun,
             readRun ? std::optional<double>(openRun.wallSeconds / readRun->wallSeconds) : std::nullopt,
             "of ogrinfo's GPKG read (target <= 1.5x)");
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
    std::printf("data path on %u hardware threads; medians of %d alternating runs\n",
                std::thread::hardware_concurrency(), kRuns);

    const QString generatedFolder = scratch.path() + QStringLiteral("/generated");
    QDir().mkpath(generatedFolder);
    benchSet(test::writeGeneratedLineSet(generatedFolder, 100'000, 10), scratch.path());
    benchSet(writeGeneratedPointSet(generatedFolder), scratch.path());

    if (const std::optional<QString> real = bench::findLargestRealShapefileSet())
        benchSet(*real, scratch.path());
    else
        std::printf("\nno real shapefile set in the fixture cache (offline?): skipped\n");
    benchInflatedPointPackage(scratch.path());
    return 0;
}
