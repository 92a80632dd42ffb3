// Times the host's map renderer on generated layers of about 1,000,000 and 10,000,000
// vertices (lines and polygons) at 1600 x 1200, at full extent and at 8x zoom into the
// centre, against mapnik drawing the same layers from shapefiles in the same run (Debian's
// python3-mapnik), and prints both medians of five with their ratio; then the time of a
// quick frame and how long a setter waits while a full frame is drawn.
//
// native_map_renderer_bench [--small]   (--small: the 1,000,000-vertex set only; BANDS=N in
// the environment sets the number of bands a frame is split into)
#include "host/native_map/lcn1_bytes.h"
#include "native_map/native_map_renderer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using formloom::NativeMapRenderer;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
// Five runs, so median takes the third fastest.
constexpr int kRuns = 5;
constexpr double kOriginX = 450000.0;
constexpr double kOriginY = 4000000.0;
constexpr double kSize = 100000.0;
constexpr std::uint32_t kStroke = 0xFF2563EB;
constexpr std::uint32_t kFill = 0xFF93C5FD;
constexpr float kStrokeWidth = 1.0F;
// With ten points a polygon ring closes because its last point repeats its first.
constexpr int kPointsEach = 10;

// Features of kPointsEach points each; a polygon's ring is closed.
using Feature = std::vector<std::pair<double, double>>;

// Polygons put ten points on a circle of radius 20 to 200 around a random centre; the angle uses i
// % 9 over 9, so point 9 lands on angle 0 again. Lines walk right from a random start by 5 to 50
// per step while y moves by -22.5 to 22.5. Fixed seeds make every run draw the same features.
std::vector<Feature> makeFeatures(std::size_t count, bool polygons, unsigned seed)
{
    std::mt19937 random(seed);
    // Starting points stay between 1 % and 99 % of the extent on each axis, 1,000 to 99,000 from
    // the origin.
    std::uniform_real_distribution<double> anywhere(0.01 * kSize, 0.99 * kSize);
    std::uniform_real_distribution<double> radius(20.0, 200.0);
    std::uniform_real_distribution<double> step(5.0, 50.0);
    std::vector<Feature> features(count);
    for (Feature& feature : features) {
        double x = kOriginX + anywhere(random);
        double y = kOriginY + anywhere(random);
        const double r = radius(random);
        for (int i = 0; i < kPointsEach; ++i) {
            if (polygons) {
                const double angle = 2 * 3.14159265358979 * (i % (kPointsEach - 1)) / (kPointsEach - 1);
                feature.emplace_back(x + r * std::cos(angle), y + r * std::sin(angle));
            } else {
                feature.emplace_back(x, y);
                x += step(random);
                y += step(random) - 27.5;
            }
        }
    }
    return features;
}

// Each feature's id is its index, the same value written to the ID column of the shapefile's
// table, and its coordinates are written absolute, as makeFeatures made them.
void appendLayer(formloom::test::Lcn1Bytes& bytes, const std::vector<Feature>& features, std::uint32_t code)
{
    bytes.layer(static_cast<std::uint32_t>(features.size()), code, 1, kStroke, kFill, kStrokeWidth, 4.0F);
    for (std::size_t i = 0; i < features.size(); ++i) {
        bytes.feature(static_cast<std::int32_t>(i), code, 1);
        bytes.u32(kPointsEach);
        for (const auto& [x, y] : features[i])
            bytes.f64(x).f64(y);
    }
}

// Shapefile file and record headers store their integers big-endian, the most significant byte
// first.
void putBig32(QByteArray& out, std::int32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(static_cast<char>(value >> shift));
}
// Copies the value's bytes in the host's own order; the shapefile fields written with it are
// little-endian, so the two agree on a little-endian host.
template <typename T>
void putLittle(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Writes NAME.shp, .shx and .dbf of polyline (3) or polygon (5) shapes, one part each.
void writeShapefile(const QString& base, const std::vector<Feature>& features, std::int32_t shapeType)
{
    QByteArray shp;
    QByteArray shx;
    // The file length is counted in 16-bit words, and the bounding box is always the whole extent
    // rather than the box of the features written.
    const auto header = [&](QByteArray& out, std::int32_t lengthWords) {
        putBig32(out, 9994);
        for (int i = 0; i < 5; ++i)
            putBig32(out, 0);
        putBig32(out, lengthWords);
        putLittle<std::int32_t>(out, 1000);
        putLittle<std::int32_t>(out, shapeType);
        for (const double v : {kOriginX, kOriginY, kOriginX + kSize, kOriginY + kSize, 0.0, 0.0, 0.0, 0.0})
            putLittle<double>(out, v);
    };
    // Shape type 4, box 32, part count 4, point count 4, one part start 4, and 16 per point: 48 +
    // 160 = 208 bytes per record.
    const std::int32_t contentBytes = 4 + 32 + 4 + 4 + 4 + 16 * kPointsEach;
    // Each record adds an 8-byte record header to its 208 bytes; 50,000 features give (100 +
    // 50,000 × 216) / 2 = 5,400,050 words, and 500,000 still fit an int32.
    const std::int64_t shpWords = (100 + static_cast<std::int64_t>(features.size()) * (8 + contentBytes)) / 2;
    header(shp, static_cast<std::int32_t>(shpWords));
    // The index file holds the 100-byte header plus an 8-byte entry per record.
    header(shx, static_cast<std::int32_t>((100 + features.size() * 8) / 2));
    for (std::size_t i = 0; i < features.size(); ++i) {
        // Taken before the record is appended, so it is the record's start offset in words.
        putBig32(shx, static_cast<std::int32_t>(shp.size() / 2));
        putBig32(shx, contentBytes / 2);
        // Record numbers start at 1.
        putBig32(shp, static_cast<std::int32_t>(i + 1));
        putBig32(shp, contentBytes / 2);
        putLittle<std::int32_t>(shp, shapeType);
        // Starting at the opposite extremes lets the first point set all four bounds.
        double box[4] = {1e300, 1e300, -1e300, -1e300};
        for (const auto& [x, y] : features[i]) {
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
        for (const double v : box)
            putLittle<double>(shp, v);
        putLittle<std::int32_t>(shp, 1);
        putLittle<std::int32_t>(shp, kPointsEach);
        // The single part starts at point 0.
        putLittle<std::int32_t>(shp, 0);
        for (const auto& [x, y] : features[i]) {
            putLittle<double>(shp, x);
            putLittle<double>(shp, y);
        }
    }
    // A table with one numeric field, ID.
    QByteArray dbf;
    dbf.append(char(3)).append(char(124)).append(char(1)).append(char(1));
    // Number of records.
    putLittle<std::uint32_t>(dbf, static_cast<std::uint32_t>(features.size()));
    // 32-byte header, one 32-byte field descriptor and the one-byte terminator: 65.
    putLittle<std::uint16_t>(dbf, 32 + 32 + 1);
    // One deletion-flag byte plus the field's 10 characters: 11 bytes per record.
    putLittle<std::uint16_t>(dbf, 1 + 10);
    dbf.append(20, '\0');
    QByteArray field("ID");
    // The field name is padded with zeros to 11 bytes.
    field.resize(11, '\0');
    dbf.append(field).append('N');
    // Field width 10, no decimals.
    dbf.append(4, '\0').append(char(10)).append(char(0));
    dbf.append(14, '\0');
    dbf.append(char(0x0D));
    for (std::size_t i = 0; i < features.size(); ++i)
        dbf.append(' ').append(QByteArray::number(static_cast<qulonglong>(i)).rightJustified(10, ' '));
    dbf.append(char(0x1A));
    for (const auto& [suffix, bytes] : {std::pair{".shp", &shp}, {".shx", &shx}, {".dbf", &dbf}}) {
        QFile file(base + QLatin1String(suffix));
        file.open(QIODevice::WriteOnly);
        file.write(*bytes);
    }
}

// The one-minute load average: the machine is shared, so the ratios are what to compare.
double loadAverage()
{
    // Returns -1 where the file cannot be opened; otherwise the first space-separated field.
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    return file.readAll().split(' ').value(0).toDouble();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the middle of the sorted copy, index 2 of 5; values must not be empty.
    return values[values.size() / 2];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The view's visible rectangle in layer units, as the renderer computes it (t = 1).
QJsonArray visibleBox(double zoom)
{
    // Fits the extent into the frame less a 40-pixel margin, then multiplies by zoom: at zoom 1 s
    // = min(1160, 1560) / 100,000 = 0.0116, ox = 220 and oy = 20, so the box reaches about 18,966
    // units left of the origin. At zoom 8 s = 0.0928 and ox = -3,840, so the box starts about
    // 41,379 units in, around the centre. Screen y grows downward, hence the flip against kOriginY
    // + kSize.
    const double s = std::min((kHeight - 40) / kSize, (kWidth - 40) / kSize) * zoom;
    const double ox = (kWidth - kSize * s) / 2;
    const double oy = (kHeight - kSize * s) / 2;
    return {kOriginX - ox / s, kOriginY + kSize - (kHeight - oy) / s, kOriginX + (kWidth - ox) / s,
            kOriginY + kSize + oy / s};
}

void runSet(std::size_t featuresPerLayer, const QTemporaryDir& dir)
{
    const std::vector<Feature> polygons = makeFeatures(featuresPerLayer, true, 7);
    const std::vector<Feature> lines = makeFeatures(featuresPerLayer, false, 8);
    // Two layers of ten points per feature: 50,000 features per layer give 1,000,000 vertices.
    const std::size_t vertices = 2 * featuresPerLayer * kPointsEach;

    formloom::test::Lcn1Bytes bytes;
    bytes.header(kOriginX, kOriginY, kOriginX + kSize, kOriginY + kSize, 2);
    appendLayer(bytes, polygons, 3);
    appendLayer(bytes, lines, 2);
    const QString polygonBase = dir.filePath(QStringLiteral("polygons"));
    const QString lineBase = dir.filePath(QStringLiteral("lines"));
    writeShapefile(polygonBase, polygons, 5);
    writeShapefile(lineBase, lines, 3);

    const double loadStartAverage = loadAverage();
    NativeMapRenderer::Options options;
    // atoi yields 0 for text that is not a number.
    if (const char* bands = std::getenv("BANDS"))
        options.bands = static_cast<std::size_t>(std::atoi(bands));
    NativeMapRenderer renderer(nullptr, options);
    const auto loadStart = Clock::now();
    // Only the load itself is timed, not the building of the bytes and shapefiles above.
    if (!renderer.loadData(bytes.span())) {
        std::fprintf(stderr, "the stream did not load\n");
        return;
    }
    const double loadMs = msSince(loadStart);

    const double zooms[] = {1.0, 8.0};
    double ours[2] = {};
    for (int v = 0; v < 2; ++v) {
        renderer.setViewport(zooms[v], 0, 0, kWidth, kHeight);
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            renderer.setSelection(-1, -1); // asks for a full frame
            const auto start = Clock::now();
            // The time until acquireSurface returns counts as the frame's time.
            renderer.acquireSurface(kWidth, kHeight);
            times.push_back(msSince(start));
        }
        ours[v] = median(times);
    }

    // Quick frames: a new pan right before each.
    std::vector<double> quick;
    for (int run = 0; run < kRuns; ++run) {
        // The pan moves by one on each run, 3 to 7, so each call differs from the one before.
        renderer.setViewport(1.0, 3.0 + run, 0, kWidth, kHeight);
        const auto start = Clock::now();
        renderer.acquireSurface(kWidth, kHeight);
        quick.push_back(msSince(start));
    }

    // Setters while a full frame is drawn on another thread.
    renderer.setSelection(-1, -1);
    // Atomic because the drawing thread writes it while this thread reads it.
    std::atomic<bool> drawing{true};
    std::thread frame([&] {
        renderer.acquireSurface(kWidth, kHeight);
        drawing = false;
    });
    double longestSetter = 0.0;
    int setterCalls = 0;
    // Times each setter call and keeps the longest; the 200 µs sleep spaces the samples rather
    // than calling in a tight loop.
    while (drawing) {
        const auto start = Clock::now();
        renderer.setViewport(1.0, 0.0, 0.0, kWidth, kHeight);
        longestSetter = std::max(longestSetter, msSince(start));
        ++setterCalls;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // The thread must be joined before it is destroyed and before the renderer is used again.
    frame.join();

    // The colours are kFill and kStroke without their leading 0xFF byte, and the views are the
    // same two rectangles the renderer drew, so mapnik draws the same regions.
    QJsonObject setup{{"width", kWidth},
                     {"height", kHeight},
                     {"runs", kRuns},
                     {"polygons", polygonBase + QStringLiteral(".shp")},
                     {"lines", lineBase + QStringLiteral(".shp")},
                     {"fill", QStringLiteral("#93C5FD")},
                     {"stroke", QStringLiteral("#2563EB")},
                     {"strokeWidth", kStrokeWidth},
                     {"views", QJsonArray{visibleBox(1.0), visibleBox(8.0)}}};
    const QString setupPath = dir.filePath(QStringLiteral("mapnik_setup.json"));
    QFile setupFile(setupPath);
    setupFile.open(QIODevice::WriteOnly);
    setupFile.write(QJsonDocument(setup).toJson());
    setupFile.close();
    QProcess mapnik;
    // The script's directory comes from FORMLOOM_BENCH_DIR, a macro that must be defined when this
    // file is compiled.
    mapnik.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(FORMLOOM_BENCH_DIR "/native_map_renderer_mapnik.py"), setupPath});
    // -1 waits without a time limit.
    mapnik.waitForFinished(-1);
    // The script is expected to print a JSON array of two medians in milliseconds, one per view;
    // any other output fails the size check below.
    const QJsonArray theirs = QJsonDocument::fromJson(mapnik.readAllStandardOutput()).array();
    if (theirs.size() != 2)
        std::fprintf(stderr, "mapnik failed: %s\n", mapnik.readAllStandardError().constData());

    std::printf("%zu vertices (load %.0f ms; load average %.1f at the start, %.1f at the end)\n", vertices, loadMs,
                loadStartAverage, loadAverage());
    const char* names[] = {"full extent", "8x zoom"};
    for (int v = 0; v < 2; ++v) {
        // With no mapnik result the time and the ratio print as 0.
        const double other = theirs.size() == 2 ? theirs[v].toDouble() : 0.0;
        // A ratio above 1 means mapnik took longer than the renderer.
        std::printf("  %-12s renderer %8.1f ms   mapnik %8.1f ms   mapnik / renderer %.2f\n", names[v], ours[v], other,
                    other / ours[v]);
    }
    std::printf("  quick frame %.2f ms; longest setter during a full frame %.3f ms (%d calls)\n", median(quick),
                longestSetter, setterCalls);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // --small is recognised only as the first argument.
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    QTemporaryDir dir;
    std::printf("map renderer vs mapnik, %d x %d, median of %d, %u threads\n", kWidth, kHeight, kRuns,
                std::thread::hardware_concurrency());
    // 50,000 and 500,000 features per layer give the 1,000,000- and 10,000,000-vertex sets; both
    // write to the same directory under the same names, so the second set overwrites the first
    // set's files.
    runSet(50'000, dir);
    if (!small)
        runSet(500'000, dir);
    return 0;
}
