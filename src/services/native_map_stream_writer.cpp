#include "services/native_map_stream_writer.h"

#include "core/background_worker.h"
#include "core/huge_pages.h"
#include "core/json_reader.h"
#include "core/nan_keeping_min_max.h"
#include "core/parallel_for.h"
#include "core/text_util.h"
#include "services/map_projection.h"
#include "services/native_binary_writer.h"

#include <QLocale>

#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace formloom {

namespace {

constexpr std::size_t kHeaderSize = 44;
constexpr std::size_t kLayerRecordSize = 28;
constexpr std::size_t kFeatureRecordSize = 12;
constexpr std::size_t kPartHeaderSize = 4; // a part's point count
constexpr std::size_t kPointSize = 16;

// Calls `visit` with the x, y pairs of each part the stream holds for `geometry`: one
// part per point of a multi-point, the one part of a line string even when it is empty,
// and the non-empty lines and rings of the other types, all polygons' rings in order.
// The geometry's typed form already holds only its valid positions.
template <typename Visit>
void forEachPart(const MapGeometry& geometry, Visit&& visit)
{
    switch (geometry.type()) {
    case MapGeometry::Type::Point:
    case MapGeometry::Type::LineString:
        if (geometry.partCount() == 1)
            visit(geometry.part(0));
        return;
    case MapGeometry::Type::MultiPoint: {
        const std::span<const double> xy = geometry.coordinates();
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            visit(xy.subspan(i, 2));
        return;
    }
    case MapGeometry::Type::MultiLineString:
    case MapGeometry::Type::Polygon:
    case MapGeometry::Type::MultiPolygon:
        for (std::size_t k = 0; k < geometry.partCount(); ++k) {
            const std::span<const double> xy = geometry.part(k);
            if (!xy.empty())
                visit(xy);
        }
        return;
    case MapGeometry::Type::Other:
        return;
    }
}

std::uint32_t checkedCount(std::size_t count)
{
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("too many entries for the native map stream");
    return static_cast<std::uint32_t>(count);
}

// A double as the nearest float, as IEEE rounding gives it; a value beyond the float range
// becomes infinite (or the largest float within half a unit of it) instead of undefined.
float toFloat32(double value)
{
    constexpr double kLargest = FLT_MAX;
    if (!(std::fabs(value) > kLargest))
        return static_cast<float>(value);
    // Halfway between FLT_MAX and the next power of two rounds to infinity (ties go to even).
    const double halfwayToInfinity = kLargest + std::ldexp(1.0, 127 - 24);
    const float limit = std::fabs(value) < halfwayToInfinity ? FLT_MAX : std::numeric_limits<float>::infinity();
    return std::signbit(value) ? -limit : limit;
}

// The type text a geometry was read with: its type's name, or for an unknown type the
// "type" text kept with it (empty when there is none or it is not a text).
QString geometryTypeText(const MapGeometry& geometry)
{
    if (geometry.type() != MapGeometry::Type::Other) {
        const std::string_view name = MapGeometry::typeName(geometry.type());
        return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    const rapidjson::Value* kept = geometry.passThroughJson();
    const rapidjson::Value* type = kept != nullptr ? jsonMember(*kept, "type") : nullptr;
    if (type == nullptr || !type->IsString())
        return {};
    return jsonString(*type);
}

// Bytes and points of one feature's record with its parts.
struct FeatureSize {
    std::size_t bytes = kFeatureRecordSize;
    std::size_t points = 0;
    std::size_t parts = 0;
};

FeatureSize featureSize(const MapGeometry& geometry)
{
    FeatureSize size;
    forEachPart(geometry, [&size](std::span<const double> xy) {
        size.bytes += kPartHeaderSize + (xy.size() / 2) * kPointSize;
        size.points += xy.size() / 2;
        ++size.parts;
    });
    return size;
}

// Where the layer's features stand before feature `feature`: bytes and points so far.
struct Checkpoint {
    std::size_t feature = 0;
    std::size_t bytes = 0;
    std::size_t points = 0;
};

// Features between two checkpoints; a slice of a large layer starts at a checkpoint. A layer
// of few features has them closer, down to one at every feature, so that a few very large
// features still make slices of about equal points.
constexpr std::size_t kCheckpointSpacing = 1024;
constexpr std::size_t kMinCheckpoints = 64;

std::size_t checkpointSpacing(std::size_t features)
{
    return std::clamp<std::size_t>(features / kMinCheckpoints, 1, kCheckpointSpacing);
}

// Bytes and points of a layer's features, without the layer record, and checkpoints from
// the first feature to the end, so that a large layer can be cut into slices without a
// second look at every feature.
struct LayerSize {
    std::size_t bytes = 0;
    std::size_t points = 0;
    std::vector<Checkpoint> checkpoints;
};

LayerSize featuresSize(const MapLayerSource& layer, const ProgressRange& progress, platform::Executor& executor)
{
    const std::size_t count = layer.features.size();
    const std::size_t spacing = checkpointSpacing(count);
    const std::size_t chunks = (count + spacing - 1) / spacing;
    // Each run of features between two checkpoints is sized on its own, on all cores; the
    // checkpoints are the sums of the runs before them.
    std::vector<Checkpoint> runs(chunks);
    std::atomic<std::size_t> sized{0};
    parallelFor(
        chunks,
        [&](std::size_t c) {
            progress.checkpoint(sized++, chunks);
            Checkpoint& run = runs[c];
            run.feature = c * spacing;
            const std::size_t end = std::min(count, run.feature + spacing);
            for (std::size_t i = run.feature; i < end; ++i) {
                const FeatureSize one = featureSize(layer.features[i]->geometry());
                run.bytes += one.bytes;
                run.points += one.points;
            }
        },
        chunks > 16 ? processorCount() : 1, executor);
    LayerSize size;
    size.checkpoints.reserve(chunks + 1);
    for (const Checkpoint& run : runs) {
        size.checkpoints.push_back({run.feature, size.bytes, size.points});
        size.bytes += run.bytes;
        size.points += run.points;
    }
    size.checkpoints.push_back({count, size.bytes, size.points});
    progress.report(1.0);
    return size;
}

void writeLayerRecord(NativeBinaryWriter& out, const MapLayerSource& layer, std::uint32_t layerCode)
{
    const MapLayerStyle& style = layer.style;
    out.uint32(layer.visible ? 1 : 0);
    out.uint32(layerCode);
    out.uint32(
        NativeMapStreamWriter::parseArgb(style.strokeColor, NativeMapStreamWriter::kStrokeFallback, style.opacity));
    out.uint32(NativeMapStreamWriter::parseArgb(style.fillColor, NativeMapStreamWriter::kFillFallback,
                                                style.opacity * style.fillOpacity));
    out.float32(toFloat32(style.strokeWidth));
    out.float32(toFloat32(style.pointSize));
    out.uint32(checkedCount(layer.features.size()));
}

// How far the writing of one layer's features has come, over all its slices.
class WriteProgress {
public:
    WriteProgress(ProgressRange range, std::size_t total) : range_(range), total_(total) {}
    // Stops the writing once the operation is cancelled, else counts `features` more as
    // being written.
    void advance(std::size_t features) { range_.checkpoint(written_.fetch_add(features), total_); }

private:
    const ProgressRange range_;
    const std::size_t total_;
    std::atomic<std::size_t> written_{0};
};

// What every feature of one layer is written with.
struct FeatureContext {
    std::uint32_t layerCode = 0;
    bool useWebMercator = false;
    CoordinateConverter converter = CoordinateConverter::identity();
};

// Writes `features` into exactly [begin, end), counting them into `progress` as it goes.
void writeFeatures(char* begin, char* end, std::span<const MapFeaturePointer> features, const FeatureContext& context,
                   WriteProgress& progress)
{
    NativeBinaryWriter out(begin, end);
    for (std::size_t i = 0; i < features.size(); ++i) {
        if (i % kCheckpointSpacing == 0)
            progress.advance(std::min(kCheckpointSpacing, features.size() - i));
        const MapGeometry& geometry = features[i]->geometry();
        // The id's low 32 bits, which the host reads back as the same bits.
        out.uint32(static_cast<std::uint32_t>(features[i]->id()));
        out.uint32(NativeMapStreamWriter::featureGeometryCode(geometry, context.layerCode));
        out.uint32(checkedCount(featureSize(geometry).parts));
        forEachPart(geometry, [&](std::span<const double> xy) {
            out.uint32(static_cast<std::uint32_t>(xy.size() / 2));
            if (!context.useWebMercator) {
                out.float64s(xy);
                return;
            }
            for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
                const ProjectedPoint p = projectPointForBasemap(context.converter, xy[i], xy[i + 1]);
                out.float64(p.x);
                out.float64(p.y);
            }
        });
    }
    out.expectFull();
}

// Below this many points a layer is written on the calling thread alone; above it, the
// conversion to Web Mercator (and, for large streams, the first touch of fresh memory)
// is worth spreading over a few threads.
constexpr std::size_t kPointsPerSlice = 1 << 16;
constexpr std::size_t kMaxSlices = 8;

std::size_t sliceCount(std::size_t points)
{
    return std::min<std::size_t>({processorCount(), kMaxSlices, std::max<std::size_t>(1, points / kPointsPerSlice)});
}

// Writes a layer's features into exactly [begin, end), in slices of about equal points on
// parallel threads when the layer is large. Each slice owns its own range of the buffer, so
// the bytes are the same however many threads write them.
void writeLayerFeatures(char* begin, char* end, const MapLayerSource& layer, const LayerSize& size,
                        const FeatureContext& context, const ProgressRange& progressRange, platform::Executor& executor)
{
    if (begin + size.bytes != end)
        throw std::logic_error("native map stream layer size mismatch");
    const std::span<const MapFeaturePointer> features(layer.features);
    WriteProgress progress(progressRange, features.size());
    const std::size_t slices = sliceCount(size.points);
    if (slices <= 1) {
        writeFeatures(begin, end, features, context, progress);
        return;
    }

    // Slices of about equal points, each from one checkpoint to a later one.
    struct Slice {
        std::size_t first = 0;
        std::size_t last = 0;
        char* begin = nullptr;
        char* end = nullptr;
    };
    std::vector<Slice> plan;
    plan.reserve(slices);
    const Checkpoint* from = &size.checkpoints.front();
    for (const Checkpoint& checkpoint : size.checkpoints) {
        const bool last = &checkpoint == &size.checkpoints.back();
        const bool fullSlice = checkpoint.points * slices >= (plan.size() + 1) * size.points;
        if (checkpoint.feature > from->feature && (last || (fullSlice && plan.size() + 1 < slices))) {
            plan.push_back({from->feature, checkpoint.feature, begin + from->bytes, begin + checkpoint.bytes});
            from = &checkpoint;
        }
    }

    parallelFor(
        plan.size(),
        [&](std::size_t k) {
            const Slice& slice = plan[k];
            writeFeatures(slice.begin, slice.end, features.subspan(slice.first, slice.last - slice.first), context,
                          progress);
        },
        plan.size(), executor);
}

// The value of a hexadecimal digit, or -1.
int hexDigitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::uint32_t NativeMapStreamWriter::parseArgb(QStringView text, std::uint32_t fallback, double alpha)
{
    QString hex = trimWhiteSpaceView(text).toString();
    const qsizetype hash = hex.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        hex.remove(hash, 1);
    if (hex.size() != 8 && hex.size() != 6)
        return fallback;
    std::uint32_t value = 0;
    for (QChar c : hex) {
        const int digit = hexDigitValue(c);
        if (digit < 0)
            return fallback;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    if (hex.size() == 8)
        return value;
    const double clamped = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    const auto alphaByte = static_cast<std::uint32_t>(std::round(clamped * 255.0));
    return (alphaByte << 24) | value;
}

std::uint32_t NativeMapStreamWriter::geometryTypeCode(QStringView typeText)
{
    const QString lower = typeText.toString().toLower();
    if (lower.contains(QLatin1StringView("point")))
        return kPointCode;
    if (lower.contains(QLatin1StringView("line")))
        return kLineCode;
    if (lower.contains(QLatin1StringView("polygon")))
        return kPolygonCode;
    return kOtherCode;
}

std::uint32_t NativeMapStreamWriter::featureGeometryCode(const MapGeometry& geometry, std::uint32_t layerCode)
{
    std::uint32_t code = kOtherCode;
    switch (geometry.type()) {
    case MapGeometry::Type::Point:
    case MapGeometry::Type::MultiPoint:
        code = kPointCode;
        break;
    case MapGeometry::Type::LineString:
    case MapGeometry::Type::MultiLineString:
        code = kLineCode;
        break;
    case MapGeometry::Type::Polygon:
    case MapGeometry::Type::MultiPolygon:
        code = kPolygonCode;
        break;
    case MapGeometry::Type::Other:
        code = geometryTypeCode(geometryTypeText(geometry));
        break;
    }
    return code == kOtherCode ? layerCode : code;
}

std::array<double, 4> NativeMapStreamWriter::combinedExtent(std::span<const MapLayerSource> layers, bool useWebMercator)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    double minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    auto widen = [&](double x, double y) {
        minX = minimumKeepingNaN(minX, x);
        minY = minimumKeepingNaN(minY, y);
        maxX = maximumKeepingNaN(maxX, x);
        maxY = maximumKeepingNaN(maxY, y);
    };
    for (const MapLayerSource& layer : layers) {
        if (layer.extent.size() < 4)
            continue;
        const double x0 = layer.extent[0], y0 = layer.extent[1], x1 = layer.extent[2], y1 = layer.extent[3];
        if (!useWebMercator) {
            minX = minimumKeepingNaN(minX, x0);
            minY = minimumKeepingNaN(minY, y0);
            maxX = maximumKeepingNaN(maxX, x1);
            maxY = maximumKeepingNaN(maxY, y1);
            continue;
        }
        const CoordinateConverter converter = coordinateConverter(layer);
        const double midX = (x0 + x1) / 2.0, midY = (y0 + y1) / 2.0;
        const double samples[9][2] = {{x0, y0},   {x1, y0},   {x1, y1},   {x0, y1},    {midX, y0},
                                      {x1, midY}, {midX, y1}, {x0, midY}, {midX, midY}};
        for (const auto& [x, y] : samples) {
            const ProjectedPoint p = projectPointForBasemap(converter, x, y);
            widen(p.x, p.y);
        }
    }
    const std::array<double, 4> extent{minX, minY, maxX, maxY};
    for (double value : extent) {
        if (!std::isfinite(value))
            return useWebMercator ? std::array<double, 4>{0.0, 0.0, 1.0, 1.0}
                                  : std::array<double, 4>{-180.0, -90.0, 180.0, 90.0};
    }
    return extent;
}

void NativeMapStreamWriter::checkDrawable(std::span<const MapLayerSource> layers)
{
    const QLocale numbers(QLocale::English, QLocale::UnitedStates);
    if (layers.size() > kMaxLayerCount)
        throw NativeMapTooLargeError(
            QStringLiteral("The map cannot be drawn: %1 layers are open, and the map shows at most %2 at once.")
                .arg(numbers.toString(qulonglong(layers.size())), numbers.toString(qulonglong(kMaxLayerCount))));
    for (const MapLayerSource& layer : layers) {
        if (layer.features.size() > kMaxFeatureCount)
            throw NativeMapTooLargeError(
                QStringLiteral("The map cannot be drawn: the layer \u201C%1\u201D holds %2 features, and the map "
                               "shows at most %3 in one layer.")
                    .arg(layer.name, numbers.toString(qulonglong(layer.features.size())),
                         numbers.toString(qulonglong(kMaxFeatureCount))));
    }
}

QByteArray NativeMapStreamWriter::packLayers(std::span<const MapLayerSource> layers, bool useWebMercator,
                                             ProgressRange progress, platform::Executor& executor)
{
    progress.throwIfCanceled();
    checkDrawable(layers);
    const ProgressRange sizing = progress.part(0.0, 0.2);
    const ProgressRange writing = progress.part(0.2, 1.0);
    // Sizing first lets the stream be written into one block that is never reallocated.
    std::vector<LayerSize> sizes;
    sizes.reserve(layers.size());
    std::size_t total = kHeaderSize;
    for (std::size_t l = 0; l < layers.size(); ++l) {
        sizes.push_back(featuresSize(layers[l], sizing.step(l, layers.size()), executor));
        total += kLayerRecordSize + sizes.back().bytes;
    }
    if (total > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        throw std::bad_alloc();
    QByteArray stream(static_cast<qsizetype>(total), Qt::Uninitialized);
    // The slices fill the fresh block on all cores: in huge pages it takes a page fault per
    // 2 MiB instead of one per 4 KiB.
    adviseHugePages(stream.data(), total);
    char* at = stream.data();

    NativeBinaryWriter header(at, at + kHeaderSize);
    header.uint32(kMagic);
    header.uint32(kVersion);
    for (double value : combinedExtent(layers, useWebMercator))
        header.float64(value);
    header.uint32(checkedCount(layers.size()));
    header.expectFull();
    at += kHeaderSize;

    for (std::size_t l = 0; l < layers.size(); ++l) {
        const MapLayerSource& layer = layers[l];
        FeatureContext context;
        context.layerCode = geometryTypeCode(layer.geometryType);
        context.useWebMercator = useWebMercator;
        // Detecting the coordinate system reads the layer's text, so it happens once per layer.
        if (useWebMercator)
            context.converter = coordinateConverter(layer);

        NativeBinaryWriter record(at, at + kLayerRecordSize);
        writeLayerRecord(record, layer, context.layerCode);
        record.expectFull();
        at += kLayerRecordSize;
        writeLayerFeatures(at, at + sizes[l].bytes, layer, sizes[l], context, writing.step(l, layers.size()), executor);
        at += sizes[l].bytes;
    }
    progress.report(1.0);
    return stream;
}

QFuture<QByteArray> NativeMapStreamWriter::packLayersOnWorker(std::vector<MapLayerSource> layers, bool useWebMercator,
                                                              QObject* context, std::shared_ptr<Feedback> feedback,
                                                              platform::Executor& executor)
{
    // The worker and a retry read the same snapshot; neither changes it, and the caller's
    // own layers stay free to be edited meanwhile.
    auto snapshot = std::make_shared<const std::vector<MapLayerSource>>(std::move(layers));
    auto pack = [snapshot, useWebMercator, feedback = std::move(feedback), &executor] {
        return packLayers(*snapshot, useWebMercator, feedback.get(), executor);
    };
    return runOnWorkerWithRetry(pack, QString::fromLatin1(kWorkerName), context, pack, executor);
}

} // namespace formloom
