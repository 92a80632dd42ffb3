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

    std::size_t remaining() const { return bytes_.size() - position_; }

    bool readU32(std::uint32_t& value)
    {
        if (remaining() < 4)
            return false;
        value = loadU32(bytes_.data() + position_);
        position_ += 4;
        return true;
    }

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

    static std::uint32_t loadU32(const std::uint8_t* at)
    {
        std::uint32_t value = 0;
        std::memcpy(&value, at, sizeof value);
        if constexpr (std::endian::native == std::endian::big)
            value = __builtin_bswap32(value);
        return value;
    }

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

constexpr float kInfinity = std::numeric_limits<float>::infinity();

} // namespace

void NativeMapData::buildGrids()
{
    for (NativeMapLayer& layer : layers)
        layer.buildGrid(extent);
}


NativeMapReadResult NativeMapStreamReader::read(std::span<const std::uint8_t> bytes)
{
    NativeMapReadResult result;
    const auto fail = [&result](NativeMapReadError error) {
        result.error = error;
        result.data = {};
        return std::move(result);
    };

    ByteCursor cursor(bytes);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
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
    if (!cursor.readF64(minX) || !cursor.readF64(minY) || !cursor.readF64(maxX) || !cursor.readF64(maxY)
        || !cursor.readU32(layerCount))
        return fail(NativeMapReadError::HeaderTooShort);
    if (layerCount > kMaxLayerCount)
        return fail(NativeMapReadError::TooManyLayers);

    NativeMapData& data = result.data;
    data.extent = NativeMapExtent::fromHeader(minX, minY, maxX, maxY);
    const double originX = data.extent.originX;
    const double originY = data.extent.originY;
    data.layers.reserve(std::min<std::size_t>(layerCount, cursor.remaining() / kLayerRecordSize));

    for (std::uint32_t layerIndex = 0; layerIndex < layerCount; ++layerIndex) {
        NativeMapLayer& layer = data.layers.emplace_back();
        std::uint32_t visible = 0;
        std::uint32_t featureCount = 0;
        if (!cursor.readU32(visible) || !cursor.readU32(layer.geometryCode_) || !cursor.readU32(layer.strokeColor_)
            || !cursor.readU32(layer.fillColor_) || !cursor.readF32(layer.strokeWidth_)
            || !cursor.readF32(layer.pointSize_) || !cursor.readU32(featureCount))
            return fail(NativeMapReadError::RunsPastEnd);
        layer.visible_ = visible != 0;
        if (featureCount > kMaxFeatureCount)
            return fail(NativeMapReadError::TooManyFeatures);
        layer.features_.reserve(std::min<std::size_t>(featureCount, cursor.remaining() / kFeatureRecordSize));

        std::vector<NativeMapPoint>& points = layer.points_;
        for (std::uint32_t featureIndex = 0; featureIndex < featureCount; ++featureIndex) {
            NativeMapFeature& feature = layer.features_.emplace_back();
            std::uint32_t partCount = 0;
            if (!cursor.readU32(feature.id) || !cursor.readU32(feature.geometryCode) || !cursor.readU32(partCount))
                return fail(NativeMapReadError::RunsPastEnd);
            if (partCount > kMaxPartCount)
                return fail(NativeMapReadError::TooManyParts);
            const bool dots = feature.geometryCode == kNativeMapDotsCode;
            feature.firstPoint = static_cast<std::uint32_t>(points.size());
            feature.firstFigure = static_cast<std::uint32_t>(layer.figures_.size());
            // Comparisons keep NaN out: a NaN never replaces a bound.
            float boxMinX = kInfinity;
            float boxMinY = kInfinity;
            float boxMaxX = -kInfinity;
            float boxMaxY = -kInfinity;

            for (std::uint32_t part = 0; part < partCount; ++part) {
                std::uint32_t pointCount = 0;
                if (!cursor.readU32(pointCount))
                    return fail(NativeMapReadError::RunsPastEnd);
                if (pointCount > kMaxPointCount)
                    return fail(NativeMapReadError::TooManyPoints);
                if (pointCount > cursor.remaining() / kPointSize)
                    return fail(NativeMapReadError::RunsPastEnd);
                const std::size_t first = points.size();
                if (first + pointCount > std::numeric_limits<std::uint32_t>::max())
                    return fail(NativeMapReadError::LayerTooLarge);
                points.resize(first + pointCount);
                NativeMapPoint* out = points.data() + first;
                const std::uint8_t* in = cursor.take(pointCount * kPointSize);
                for (std::uint32_t i = 0; i < pointCount; ++i, in += kPointSize) {
                    // Subtract in double so that large coordinates keep their detail.
                    const float x = static_cast<float>(ByteCursor::loadF64(in) - originX);
                    const float y = static_cast<float>(ByteCursor::loadF64(in + 8) - originY);
                    out[i] = {x, y};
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
                    layer.figures_.push_back({static_cast<std::uint32_t>(first), pointCount});
            }

            feature.pointCount = static_cast<std::uint32_t>(points.size() - feature.firstPoint);
            feature.figureCount = static_cast<std::uint32_t>(layer.figures_.size() - feature.firstFigure);
            // A feature without a usable smallest x (no points at all, say) sits at the origin.
            feature.box = std::isfinite(boxMinX) ? NativeMapBox{boxMinX, boxMinY, boxMaxX, boxMaxY} : NativeMapBox{};
        }
    }
    return result;
}

} // namespace formloom
