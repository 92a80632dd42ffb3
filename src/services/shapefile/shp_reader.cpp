/*
 * Turns the bytes of a .shp file into one optional geometry per record. readShp takes the header
 * from readShpHeader and lets ShpRecords find each record's content, then reads runs of records
 * side by side; readShapeGeometry sends each record by its shape type to a point read,
 * readMultiPoint or readParts. Counts are checked against the record's own bytes before any point
 * is read. Parts longer than kMaxPartPositions are thinned by a stride: keptPositions sizes their
 * room first and writePart fills it, so both must pick the same positions.
 */
#include "services/shapefile/shp_reader.h"

#include "core/parallel_for.h"
#include "services/shapefile/binary_read.h"
#include "services/shapefile/shapefile_errors.h"
#include "services/shapefile/shp_records.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <span>
#include <stdexcept>

namespace formloom {

namespace {

using binary::bigI32;
using binary::littleF64;
using binary::littleI32;

constexpr std::size_t kHeaderSize = 100;
// The big-endian first word of every .shp header, checked by readShpHeader.
constexpr std::int32_t kFileCode = 9994;
// Records read between two looks at the cancel request.
constexpr std::size_t kRecordsPerCheckpoint = 1024;
// The parts of a record of many positions are written side by side in groups of about this
// many positions.
constexpr std::size_t kPositionsPerGroup = std::size_t(1) << 16;

enum class ShapeKind { None, Point, Line, Polygon, MultiPoint };

// Each group of three codes, a plain type and its Z and M variants, maps to one kind because only
// x and y are read. Any other code gives None, which readShpHeader refuses and readShapeGeometry
// reads as no geometry.
ShapeKind kindOf(std::int32_t shapeType)
{
    switch (shapeType) {
    case 1:
    case 11:
    case 21:
        return ShapeKind::Point;
    case 3:
    case 13:
    case 23:
        return ShapeKind::Line;
    case 5:
    case 15:
    case 25:
        return ShapeKind::Polygon;
    case 8:
    case 18:
    case 28:
        return ShapeKind::MultiPoint;
    default:
        return ShapeKind::None;
    }
}

QString geometryTypeText(ShapeKind kind)
{
    switch (kind) {
    case ShapeKind::Point:
        return QStringLiteral("point");
    case ShapeKind::Line:
        return QStringLiteral("line");
    case ShapeKind::Polygon:
        return QStringLiteral("polygon");
    case ShapeKind::MultiPoint:
        return QStringLiteral("multipoint");
    case ShapeKind::None:
        break;
    }
    return {};
}

// recordNumber counts from 1, as readShp passes i + 1.
[[noreturn]] void failRecord(std::size_t recordNumber, const char* problem)
{
    throw ShapefileDataError(
        QStringLiteral("The .shp file is damaged: record %1 %2.").arg(recordNumber).arg(QLatin1String(problem)));
}

std::size_t strideFor(std::size_t count)
{
    // Rounds up so that no more than kMaxPartPositions points are taken by striding; for example,
    // 10000 points give a stride of 3.
    return (count + kMaxPartPositions - 1) / kMaxPartPositions;
}

bool samePosition(const std::uint8_t* a, const std::uint8_t* b)
{
    return littleF64(a) == littleF64(b) && littleF64(a + 8) == littleF64(b + 8);
}

// Positions a part of `count` points starting at `points` adds, a ring's closing one included.
std::size_t keptPositions(const std::uint8_t* points, std::size_t count, bool ring)
{
    if (count <= kMaxPartPositions)
        return count;
    // A ring whose first and last points differ gets its first point appended again;
    // thinnedPositionCount already counts the last point.
    const bool closes = ring && !samePosition(points, points + 16 * (count - 1));
    return thinnedPositionCount(count) + (closes ? 1 : 0);
}

// Writes the kept x, y of a part of `count` points starting at `points` into `to`, which
// keptPositions sized; a part that would not fill it exactly is refused rather than written
// past its room.
void writePart(std::span<double> to, const std::uint8_t* points, std::size_t count, bool ring)
{
    std::size_t at = 0;
    // Every write goes through put, which throws instead of writing past the room keptPositions
    // gave.
    auto put = [&](const std::uint8_t* point) {
        if (at + 2 > to.size())
            throw std::logic_error("a shapefile part keeps more positions than were counted");
        to[at++] = littleF64(point);
        to[at++] = littleF64(point + 8);
    };
    if (count <= kMaxPartPositions) {
        for (std::size_t i = 0; i < count; ++i)
            put(points + 16 * i);
    } else {
        const std::size_t stride = strideFor(count);
        for (std::size_t i = 0; i < count; i += stride)
            put(points + 16 * i);
        const std::size_t last = count - 1;
        // The last point is added only when the stride skipped it, which is the same test
        // thinnedPositionCount uses.
        if (last % stride != 0)
            put(points + 16 * last);
        // This mirrors the `closes` test in keptPositions, so the appended first point was
        // counted.
        if (ring && !samePosition(points, points + 16 * last))
            put(points);
    }
    // Too few positions is refused too, because the geometry's block was sized from keptPositions.
    if (at != to.size())
        throw std::logic_error("a shapefile part keeps fewer positions than were counted");
}

MapGeometry readMultiPoint(std::span<const std::uint8_t> content, std::size_t recordNumber, MapGeometry::Pool* pool)
{
    // The count sits at byte 36, after the 4-byte shape type and the 32-byte bounding box, and the
    // points start at byte 40.
    if (content.size() < 40)
        failRecord(recordNumber, "is shorter than its shape");
    const std::int32_t count = littleI32(content.data() + 36);
    if (count < 0)
        failRecord(recordNumber, "has a negative point count");
    // The sum is taken in 64 bits, so a huge count cannot wrap around and pass the check.
    if (40 + 16 * std::uint64_t(count) > content.size())
        failRecord(recordNumber, "holds fewer points than it states");
    const std::uint8_t* points = content.data() + 40;
    // Points of a multipoint are thinned like an open part and are never closed.
    const std::size_t values = 2 * keptPositions(points, std::size_t(count), false);
    return MapGeometry::fromFilledFlat(
        MapGeometry::Type::MultiPoint, values,
        [&](double* xy) {
            writePart({xy, values}, points, std::size_t(count), false);
        },
        {}, {}, pool);
}

MapGeometry readParts(std::span<const std::uint8_t> content, std::size_t recordNumber, bool polygon,
                      MapGeometry::Pool* pool)
{
    // Byte 36 holds the part count and byte 40 the point count; then come 4-byte part starts and
    // 16-byte points.
    if (content.size() < 44)
        failRecord(recordNumber, "is shorter than its shape");
    const std::int32_t partCount = littleI32(content.data() + 36);
    const std::int32_t pointCount = littleI32(content.data() + 40);
    if (partCount < 0 || pointCount < 0)
        failRecord(recordNumber, "has a negative part or point count");
    const std::uint64_t pointsAt = 44 + 4 * std::uint64_t(partCount);
    if (pointsAt + 16 * std::uint64_t(pointCount) > content.size())
        failRecord(recordNumber, "holds fewer parts or points than it states");

    const std::size_t parts = std::size_t(partCount);
    const std::size_t total = std::size_t(pointCount);
    const std::uint8_t* starts = content.data() + 44;
    const std::uint8_t* points = content.data() + pointsAt;
    auto partStart = [&](std::size_t k) { return std::size_t(littleI32(starts + 4 * k)); };
    auto partEnd = [&](std::size_t k) { return k + 1 < parts ? partStart(k + 1) : total; };

    // One pass checks the starts, one finds where each part's kept positions end, so the
    // positions are written straight into the geometry.
    std::size_t previous = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        const std::int32_t start = littleI32(starts + 4 * k);
        // Starts must be non-decreasing and at most the point count, so partEnd(k) - partStart(k)
        // never underflows and every part stays inside the checked points.
        if (start < 0 || std::size_t(start) > total || std::size_t(start) < previous)
            failRecord(recordNumber, "has part starts that decrease or lie outside its points");
        previous = std::size_t(start);
    }
    std::vector<std::uint32_t> partEnds;
    partEnds.reserve(parts);
    std::size_t kept = 0;
    for (std::size_t k = 0; k < parts; ++k) {
        // partEnds holds running totals of kept positions. For example, parts keeping 5 and 7
        // positions give {5, 12}.
        kept += keptPositions(points + 16 * partStart(k), partEnd(k) - partStart(k), polygon);
        if (kept > std::numeric_limits<std::uint32_t>::max())
            failRecord(recordNumber, "holds too many points");
        partEnds.push_back(static_cast<std::uint32_t>(kept));
    }

    auto positionsBefore = [&](std::size_t k) { return std::size_t(k == 0 ? 0 : partEnds[k - 1]); };
    auto writeParts = [&](double* xy, std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k) {
            // Part k writes only between positionsBefore(k) and partEnds[k], so parts never
            // overlap and groups of them can be written at once.
            const std::span<double> room(xy + 2 * positionsBefore(k), 2 * (partEnds[k] - positionsBefore(k)));
            writePart(room, points + 16 * partStart(k), partEnd(k) - partStart(k), polygon);
        }
    };
    auto fill = [&](double* xy) {
        // A record of many positions, often the last of its batch to be read, has its parts
        // written side by side in groups, by the threads that come free.
        if (kept < 4 * kPositionsPerGroup || parts < 2) {
            writeParts(xy, 0, parts);
            return;
        }
        // The result is read as ascending part indices, one more than the number of groups, each
        // group writing its parts [starts[g], starts[g + 1]).
        const std::vector<std::size_t> starts = groupStarts(0, parts, positionsBefore, kPositionsPerGroup);
        const auto groups = std::make_shared<ParallelLoop>(
            starts.size() - 1, [&](std::size_t g) { writeParts(xy, starts[g], starts[g + 1]); });
        ParallelLoop::runOn(groups, processorCount(), platform::ThreadPool::processPool());
    };
    // A line of one part keeps no part ends at all.
    if (!polygon && parts == 1)
        return MapGeometry::fromFilledFlat(MapGeometry::Type::LineString, 2 * kept, fill, {}, {}, pool);
    return MapGeometry::fromFilledFlat(polygon ? MapGeometry::Type::Polygon : MapGeometry::Type::MultiLineString,
                                       2 * kept, fill, partEnds, {}, pool);
}

} // namespace

std::size_t thinnedPositionCount(std::size_t count)
{
    if (count <= kMaxPartPositions)
        return count;
    const std::size_t stride = strideFor(count);
    // Counts the strided indices 0, stride, 2·stride and so on, then adds 1 if the last index was
    // skipped. For 10001 points the stride is 3, 3334 indices are taken and index 10000 is added,
    // giving 3335.
    const std::size_t taken = (count + stride - 1) / stride;
    return taken + ((count - 1) % stride != 0 ? 1 : 0);
}

std::optional<MapGeometry> readShapeGeometry(std::span<const std::uint8_t> content, std::size_t recordNumber,
                                             MapGeometry::Pool* pool)
{
    // The shape type must be readable before kindOf can dispatch.
    if (content.size() < 4)
        failRecord(recordNumber, "is shorter than its shape");
    switch (kindOf(littleI32(content.data()))) {
    case ShapeKind::Point:
        // A point needs 20 bytes: the type, then x and y as little-endian doubles. It takes
        // nothing from the pool.
        if (content.size() < 20)
            failRecord(recordNumber, "is shorter than its shape");
        return MapGeometry::point(littleF64(content.data() + 4), littleF64(content.data() + 12));
    case ShapeKind::Line:
        return readParts(content, recordNumber, false, pool);
    case ShapeKind::Polygon:
        return readParts(content, recordNumber, true, pool);
    case ShapeKind::MultiPoint:
        return readMultiPoint(content, recordNumber, pool);
    case ShapeKind::None:
        break;
    }
    // A null shape or an unknown type yields no geometry rather than a failure.
    return std::nullopt;
}

ShpHeader readShpHeader(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize)
        throw ShapefileCompilerException(QStringLiteral("The .shp file header is invalid or incomplete."));
    // The file code is big-endian, while the shape type at 32 and the extent at 36 are
    // little-endian.
    if (bigI32(bytes.data()) != kFileCode)
        throw ShapefileCompilerException(QStringLiteral("The selected file is not a valid ESRI Shapefile."));
    ShpHeader header;
    header.shapeType = littleI32(bytes.data() + 32);
    const ShapeKind kind = kindOf(header.shapeType);
    if (kind == ShapeKind::None) {
        throw ShapefileCompilerException(
            QStringLiteral("Shapefile geometry type %1 is not supported yet.").arg(header.shapeType));
    }
    header.geometryType = geometryTypeText(kind);
    // Four doubles in a row: minX, minY, maxX, maxY.
    for (std::size_t i = 0; i < 4; ++i)
        header.extent[i] = littleF64(bytes.data() + 36 + 8 * i);
    return header;
}

ShpContent readShp(std::span<const std::uint8_t> bytes, ProgressRange progress)
{
    return readShp(bytes, std::span<const std::uint8_t>(), progress);
}

ShpContent readShp(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> index, ProgressRange progress)
{
    ShpContent content;
    // Only the ShpHeader base is assigned; records and indexedRecords are filled below.
    static_cast<ShpHeader&>(content) = readShpHeader(bytes);
    // Finding the records takes the first tenth of the progress, and reading the shapes takes the
    // rest.
    const ShpRecords records(bytes, index, progress.part(0.0, 0.1));
    content.indexedRecords = records.indexedCount();

    // The shapes are read side by side in runs of about equal bytes (so of about equal
    // vertices, whatever the feature count).
    const std::size_t recordCount = records.size();
    content.records.resize(recordCount);
    const std::vector<std::size_t> runStarts = records.runStarts();
    const ProgressRange reading = progress.part(0.1, 1.0);
    std::atomic<std::size_t> recordsRead{0};
    // Without records runStarts holds only 0, so no run is started. Each run writes only its own
    // slots of content.records, so the runs need no lock.
    parallelFor(runStarts.size() - 1, [&](std::size_t run) {
        const std::size_t end = runStarts[run + 1];
        for (std::size_t i = runStarts[run]; i < end; ++i) {
            // This is tested on the absolute index, so a run looks at the cancel request only at
            // multiples of 1024 it covers. recordsRead grows only when a run ends, so progress
            // moves in whole runs.
            if (i % kRecordsPerCheckpoint == 0)
                reading.checkpoint(recordsRead.load(std::memory_order_relaxed), recordCount);
            // No pool is passed, so each geometry's block is allocated on its own.
            content.records[i] = readShapeGeometry(records.content(i), i + 1);
        }
        recordsRead += end - runStarts[run];
    });
    progress.report(1.0);
    return content;
}

} // namespace formloom
