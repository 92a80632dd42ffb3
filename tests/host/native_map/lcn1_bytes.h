#pragma once
// Hand-building native map byte streams for tests: values are laid out byte by byte,
// little-endian, independently of the reader's own loads.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace formloom::test {

class Lcn1Bytes {
public:
    using Point = std::pair<double, double>;

    Lcn1Bytes& u32(std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes_.push_back(static_cast<std::uint8_t>(value >> shift));
        return *this;
    }
    Lcn1Bytes& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
    Lcn1Bytes& f32(float value) { return u32(std::bit_cast<std::uint32_t>(value)); }
    Lcn1Bytes& f64(double value)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        for (int shift = 0; shift < 64; shift += 8)
            bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
        return *this;
    }

    // Magic "LCN1" (its four ASCII bytes), version 1, the extent and the layer count (44 bytes).
    Lcn1Bytes& header(double minX, double minY, double maxX, double maxY, std::uint32_t layerCount)
    {
        return u32(0x314E434C).u32(1).f64(minX).f64(minY).f64(maxX).f64(maxY).u32(layerCount);
    }
    // A layer record (28 bytes).
    Lcn1Bytes& layer(std::uint32_t featureCount, std::uint32_t code = 2, std::uint32_t visible = 1,
                     std::uint32_t stroke = 0xFF2563EB, std::uint32_t fill = 0xA693C5FD, float strokeWidth = 1.5F,
                     float pointSize = 6.0F)
    {
        return u32(visible).u32(code).u32(stroke).u32(fill).f32(strokeWidth).f32(pointSize).u32(featureCount);
    }
    // A feature record (12 bytes).
    Lcn1Bytes& feature(std::int32_t id, std::uint32_t code, std::uint32_t partCount)
    {
        return i32(id).u32(code).u32(partCount);
    }
    // A part: its point count and points.
    Lcn1Bytes& part(std::initializer_list<Point> points)
    {
        u32(static_cast<std::uint32_t>(points.size()));
        for (const auto& [x, y] : points)
            f64(x).f64(y);
        return *this;
    }

    std::size_t size() const { return bytes_.size(); }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::span<const std::uint8_t> span() const { return bytes_; }
    // The first `count` bytes.
    std::span<const std::uint8_t> first(std::size_t count) const { return span().first(count); }

private:
    std::vector<std::uint8_t> bytes_;
};

} // namespace formloom::test
