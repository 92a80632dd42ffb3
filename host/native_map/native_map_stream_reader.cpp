/*
 * Decodes a stream in two passes per layer. First, the header and each layer record are read
 * through a ByteCursor. Then scanFeatures walks a copy of that cursor over the layer's feature
 * records, checking every count and field and totalling points and figures. Next, read sizes the
 * layer's arrays once and walks the same records again with the real cursor. That walk stores
 * points relative to the extent's origin, along with figure runs and per-feature boxes. Since the
 * scan has already checked the bytes, the second walk ignores read results. Every failure goes
 * through one path that drops the partly built layers.
 */
#include "native_map/native_map_stream_reader.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace formloom {

namespace {

// Little-endian reads at a running position; each check covers the whole field first.
class ByteCursor {
public:
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Reads check remaining() before advancing. take() relies on its caller having checked, which
    // keeps position_ at or below the size and stops this subtraction from wrapping.
    std::size_t remaining() const { return bytes_.size() - position_; }

    // On a short buffer it returns false and leaves both value and position unchanged, so a failed
    // read consumes nothing.
    bool readU32(std::uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        value = loadU32(bytes_.data() + position_);
        position_ += 4;
        return true;
    }

    // Reuses readU32 and reinterprets the four bytes as a float bit pattern, so NaN and infinity
    // come through exactly as stored.
    bool readF32(float& value)
    {
        std::uint32_t bits = 0;
        if (!readU32(bits))
            return false;
        value = std::bit_cast<float>(bits);
        return true;
    }

    bool readF64(double& value)
    {
        if (remaining() < 8)
            return false;
        value = loadF64(bytes_.data() + position_);
        position_ += 8;
        return true;
    }

    // The next `count` bytes, which the caller has checked against remaining().
    const std::uint8_t* take(std::size_t count)
    {
        const std::uint8_t* at = bytes_.data() + position_;
        position_ += count;
        return at;
    }

    // memcpy avoids an unaligned load. On a big-endian host the swap turns little-endian bytes
    // into the native value: bytes 01 00 00 00 give 1 on either host.
    static std::uint32_t loadU32(const std::uint8_t* at)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, at, sizeof value);
        if constexpr (std::endian::native == std::endian::big)
            value = __builtin_bswap32(value);
        return value;
    }

    // Same as loadU32 for eight bytes; it also reads points in the second pass, where the bytes
    // are already known to be present.
    static double loadF64(const std::uint8_t* at)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, at, sizeof value);
        if constexpr (std::endian::native == std::endian::big)
            value = __builtin_bswap64(value);
        return std::bit_cast<double>(value);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Starting bounds for a feature's box, so the first finite point replaces both the minimum and the
// maximum.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// What a layer's features hold, found by walking them once before anything is stored.
struct LayerSize {
    // Total points over every part of every feature, the exact length of the layer's points array.
    std::size_t points = 0;
    // Non-empty parts of features whose code is not the dots code; each becomes one figure.
    std::size_t figures = 0;
};

// Walks `featureCount` feature records from `cursor` (a copy: nothing is consumed),
// checking every field and limit in stream order, and counts what they hold, so that the
// layer's arrays are reserved once at their exact size.
NativeMapReadError scanFeatures(ByteCursor cursor, std::uint32_t featureCount, LayerSize& size)
{
    using Reader = NativeMapStreamReader;
    for (std::uint32_t featureIndex = 0; featureIndex < featureCount; ++featureIndex) {
        std::uint32_t id = 0;
        std::uint32_t code = 0;
        std::uint32_t partCount = 0;
        if (!cursor.readU32(id) || !cursor.readU32(code) || !cursor.readU32(partCount))
            return NativeMapReadError::RunsPastEnd;
        if (partCount > Reader::kMaxPartCount)
            return NativeMapReadError::TooManyParts;
        for (std::uint32_t part = 0; part < partCount; ++part) {
            std::uint32_t pointCount = 0;
            if (!cursor.readU32(pointCount))
                return NativeMapReadError::RunsPastEnd;
            if (pointCount > Reader::kMaxPointCount)
                return NativeMapReadError::TooManyPoints;
            // Dividing remaining() rather than multiplying pointCount cannot overflow. With 100
            // bytes left, 7 points (112 bytes) fail while 6 (96 bytes) pass.
            if (pointCount > cursor.remaining() / Reader::kPointSize)
                return NativeMapReadError::RunsPastEnd;
            // Only advances past the points; their values are read in the second pass.
            cursor.take(pointCount * Reader::kPointSize);
            size.points += pointCount;
            // This condition must match the one guarding figures_.push_back in read, or the
            // reserve there would be wrong.
            if (code != kNativeMapDotsCode && pointCount > 0)
                ++size.figures;
        }
    }
    // Points and figures are addressed with 32-bit indices within a layer.
    if (size.points > std::numeric_limits<std::uint32_t>::max())
        return NativeMapReadError::LayerTooLarge;
    return NativeMapReadError::None;
}

} // namespace

// Every layer gets the same extent. After a failed read there are no layers, so the loop does
// nothing.
void NativeMapData::buildGrids()
{
    for (NativeMapLayer& layer : layers)
        layer.buildGrid(extent);
}

NativeMapReadResult NativeMapStreamReader::read(std::span<const std::uint8_t> bytes)
{
    NativeMapReadResult result;
    // Clears the partly built layers before handing back the result, so a failed result always
    // carries empty data. The move hands the result out without copying it.
    const auto fail = [&result](NativeMapReadError error) {
        result.error = error;
        result.data = {};
        return std::move(result);
    };

    ByteCursor cursor(bytes);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    // Both words must be present before either is checked, so a 5-byte stream reports
    // HeaderTooShort rather than WrongMagic.
    if (!cursor.readU32(magic) || !cursor.readU32(version))
        return fail(NativeMapReadError::HeaderTooShort);
    if (magic != kMagic)
        return fail(NativeMapReadError::WrongMagic);
    if (version != kVersion)
        return fail(NativeMapReadError::WrongVersion);
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;
    std::uint32_t layerCount = 0;
    // These fields complete the 44-byte header: two 4-byte words, four 8-byte doubles and one
    // 4-byte count.
    if (!cursor.readF64(minX) || !cursor.readF64(minY) || !cursor.readF64(maxX) || !cursor.readF64(maxY) ||
        !cursor.readU32(layerCount))
        return fail(NativeMapReadError::HeaderTooShort);
    if (layerCount > kMaxLayerCount)
        return fail(NativeMapReadError::TooManyLayers);

    NativeMapData& data = result.data;
    // Every coordinate stored below is relative to the origin that fromHeader sets here.
    data.extent = NativeMapExtent::fromHeader(minX, minY, maxX, maxY);
    const double originX = data.extent.originX;
    const double originY = data.extent.originY;
    // Capped by the 28-byte layer records that the remaining bytes could hold. A header claiming
    // 2,048 layers with 100 bytes left reserves only 3.
    data.layers.reserve(std::min<std::size_t>(layerCount, cursor.remaining() / kLayerRecordSize));

    for (std::uint32_t layerIndex = 0; layerIndex < layerCount; ++layerIndex) {
        // The layer is appended before its record is read; if the record fails, fail drops it with
        // the rest.
        NativeMapLayer& layer = data.layers.emplace_back();
        std::uint32_t visible = 0;
        std::uint32_t featureCount = 0;
        // Seven 4-byte fields in this fixed order, matching kLayerRecordSize of 28.
        if (!cursor.readU32(visible) || !cursor.readU32(layer.geometryCode_) || !cursor.readU32(layer.strokeColor_) ||
            !cursor.readU32(layer.fillColor_) || !cursor.readF32(layer.strokeWidth_) ||
            !cursor.readF32(layer.pointSize_) || !cursor.readU32(featureCount))
            return fail(NativeMapReadError::RunsPastEnd);
        // Any nonzero word counts as visible.
        layer.visible_ = visible != 0;
        if (featureCount > kMaxFeatureCount)
            return fail(NativeMapReadError::TooManyFeatures);
        LayerSize size;
        // The cursor goes in by value, so this cursor still sits at the first feature record for
        // the second walk.
        if (const NativeMapReadError error = scanFeatures(cursor, featureCount, size);
            error != NativeMapReadError::None)
            return fail(error);
        // Features and points are resized so the loop writes by index. Figures are only reserved
        // and filled by push_back, since their per-feature split is not known yet.
        layer.features_.resize(featureCount);
        layer.points_.resize(size.points);
        layer.figures_.reserve(size.figures);

        // The walk above checked every field of these records; the reads below cannot fail.
        NativeMapPoint* out = layer.points_.data();
        // A running index into points_ across all the layer's features; it fits 32 bits because
        // the scan refused larger layers.
        std::uint32_t pointIndex = 0;
        for (NativeMapFeature& feature : layer.features_) {
            std::uint32_t partCount = 0;
            cursor.readU32(feature.id);
            cursor.readU32(feature.geometryCode);
            cursor.readU32(partCount);
            // A dots feature stores its points but no figures; any other code turns each non-empty
            // part into one figure.
            const bool dots = feature.geometryCode == kNativeMapDotsCode;
            feature.firstPoint = pointIndex;
            feature.firstFigure = static_cast<std::uint32_t>(layer.figures_.size());
            // Comparisons keep NaN out: a NaN never replaces a bound.
            float boxMinX = kInfinity;
            float boxMinY = kInfinity;
            float boxMaxX = -kInfinity;
            float boxMaxY = -kInfinity;

            for (std::uint32_t part = 0; part < partCount; ++part) {
                std::uint32_t pointCount = 0;
                cursor.readU32(pointCount);
                // The scan verified pointCount * 16 bytes at this same position, so the unchecked
                // take stays inside the stream.
                const std::uint8_t* in = cursor.take(pointCount * kPointSize);
                for (std::uint32_t i = 0; i < pointCount; ++i, in += kPointSize) {
                    // Subtract in double so that large coordinates keep their detail; the
                    // boxes and the grid work in 32-bit floats, rounded the same way.
                    const double relativeX = ByteCursor::loadF64(in) - originX;
                    const double relativeY = ByteCursor::loadF64(in + 8) - originY;
                    // Kept in double relative to the origin: x = 500000.25 with originX 500000
                    // stores 0.25.
                    out[pointIndex + i] = {relativeX, relativeY};
                    const float x = static_cast<float>(relativeX);
                    const float y = static_cast<float>(relativeY);
                    if (x < boxMinX)
                        boxMinX = x;
                    if (x > boxMaxX)
                        boxMaxX = x;
                    if (y < boxMinY)
                        boxMinY = y;
                    if (y > boxMaxY)
                        boxMaxY = y;
                }
                if (!dots && pointCount > 0)
                    layer.figures_.push_back({pointIndex, pointCount});
                pointIndex += pointCount;
            }

            // Differences of the running counters; a feature whose parts are all empty gets 0
            // points and 0 figures.
            feature.pointCount = pointIndex - feature.firstPoint;
            feature.figureCount = static_cast<std::uint32_t>(layer.figures_.size() - feature.firstFigure);
            // A feature without a usable smallest x (no points at all, say) sits at the origin.
            feature.box = std::isfinite(boxMinX) ? NativeMapBox{boxMinX, boxMinY, boxMaxX, boxMaxY} : NativeMapBox{};
        }
    }
    // Bytes after the last layer are left unread.
    return result;
}

} // namespace formloom
