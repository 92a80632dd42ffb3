#pragma once
// Reading the main file (".shp") of an ESRI shapefile set into typed geometry.
//
// Every count and offset is checked against the bytes of its own record before anything is
// read or reserved, so a damaged record fails with a message instead of borrowing bytes from
// its neighbour. Parts longer than kMaxPartPositions are thinned by a fixed stride as they
// are read; only x and y are kept from the Z and M shape types.
#include "core/progress_range.h"
#include "models/map_geometry.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

// The most positions a part keeps before it is thinned.
inline constexpr std::size_t kMaxPartPositions = 4000;

// What the 100-byte header of a ".shp" file says.
struct ShpHeader {
    // The shape type of the file header.
    std::int32_t shapeType = 0;
    // "point", "line", "polygon" or "multipoint".
    QString geometryType;
    // minX, minY, maxX, maxY as the header stores them.
    std::array<double, 4> extent{};
};

struct ShpContent : ShpHeader {
    // One entry per record in file order; nothing for a record without geometry.
    std::vector<std::optional<MapGeometry>> records;
    // How many of the records (the first ones) were found through the ".shx" index.
    std::size_t indexedRecords = 0;
};

// Reads the header of a ".shp" file. Throws ShapefileCompilerException for a short header,
// a wrong file code or an unsupported header shape type.
ShpHeader readShpHeader(std::span<const std::uint8_t> bytes);

// Reads a whole ".shp" file. Throws what readShpHeader throws, and ShapefileDataError for a
// record whose shape does not fit inside it (the first such record is named). The walk ends
// quietly at a record whose content length is below 2 words or runs past the end of the
// file. Reports its progress through the records to `progress` and stops with
// OperationCancelledError once it is cancelled.
ShpContent readShp(std::span<const std::uint8_t> bytes, ProgressRange progress = {});

// The same, finding the records through the ".shx" index `index` as far as it agrees with
// the file (ShpRecords); the result is the same whatever the index holds.
ShpContent readShp(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> index,
                   ProgressRange progress = {});

// The geometry of one record's content (starting at its shape type), thinned; nothing for
// a null shape or an unknown record type. `recordNumber` (from 1) names the record in a
// failure. Throws ShapefileDataError when the shape does not fit inside `content`. With a
// pool, the geometry's block is taken from it.
std::optional<MapGeometry> readShapeGeometry(std::span<const std::uint8_t> content, std::size_t recordNumber,
                                             MapGeometry::Pool* pool = nullptr);

// How many positions a part of `count` positions keeps when thinned (its last included).
std::size_t thinnedPositionCount(std::size_t count);

} // namespace formloom
