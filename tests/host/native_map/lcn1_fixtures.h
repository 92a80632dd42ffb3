#pragma once
// Hand-built native map byte streams: the reader's edge cases and each limit at its
// boundary. The same streams seed the reader's fuzz target (fuzz/corpus/lcn1_reader).
#include "host/native_map/lcn1_bytes.h"
#include "native_map/native_map_stream_reader.h"

#include <limits>
#include <string>
#include <vector>

namespace formloom::test {

// Three layers: dots with two parts of two points and a dot feature without parts; a
// hidden line layer whose feature has parts of 0, 1 and 3 points; a polygon with a hole.
inline Lcn1Bytes mixedLayersStream()
{
    Lcn1Bytes s;
    s.header(1000, 2000, 1100, 2100, 3);
    s.layer(2, 1, 1, 0xFF176B2C, 0x4039A845, 2.0F, 8.0F);
    s.feature(7, 1, 2).part({{1001, 2001}, {1002, 2002}}).part({{1003, 2003}, {1004, 2004}});
    s.feature(8, 1, 0);
    s.layer(1, 2, 0, 0x80FF0000, 0x00000000, 0.0F, 0.0F);
    s.feature(-1, 2, 3).part({}).part({{1010, 2010}}).part({{1020, 2020}, {1030, 2025}, {1040, 2020}});
    s.layer(1, 3, 7);
    s.feature(42, 3, 2)
        .part({{1050, 2050}, {1090, 2050}, {1090, 2090}, {1050, 2090}, {1050, 2050}})
        .part({{1060, 2060}, {1080, 2060}, {1080, 2080}, {1060, 2060}});
    return s;
}

// One line layer whose features test the box rules, in this order: no points; a NaN
// coordinate beside finite ones; an x of +infinity; a smallest x of -infinity; a y of
// -infinity; a line across the whole extent; a point left of the extent.
inline Lcn1Bytes boxEdgeCasesStream()
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    Lcn1Bytes s;
    s.header(0, 0, 320, 320, 1);
    s.layer(7, 2);
    s.feature(0, 2, 1).part({});
    s.feature(1, 2, 1).part({{nan, 15}, {25, nan}, {35, 45}});
    s.feature(2, 2, 1).part({{15, 15}, {inf, 15}});
    s.feature(3, 2, 1).part({{-inf, 15}, {15, 15}});
    s.feature(4, 2, 1).part({{15, -inf}, {15, 15}});
    s.feature(5, 2, 1).part({{0, 0}, {320, 320}});
    s.feature(6, 2, 1).part({{-50, 100}});
    return s;
}

inline Lcn1Bytes emptyLayersStream(std::uint32_t layerCount)
{
    Lcn1Bytes s;
    s.header(0, 0, 1, 1, layerCount);
    for (std::uint32_t i = 0; i < layerCount; ++i)
        s.layer(0);
    return s;
}

// A stream that declares `count` of something and stops right after saying so.
inline Lcn1Bytes declaredFeatures(std::uint32_t count)
{
    Lcn1Bytes s;
    s.header(0, 0, 1, 1, 1).layer(count);
    return s;
}
inline Lcn1Bytes declaredParts(std::uint32_t count)
{
    Lcn1Bytes s = declaredFeatures(1);
    s.feature(1, 2, count);
    return s;
}
inline Lcn1Bytes declaredPoints(std::uint32_t count)
{
    Lcn1Bytes s = declaredParts(1);
    s.u32(count);
    return s;
}

struct Lcn1Fixture {
    std::string name;
    std::vector<std::uint8_t> bytes;
    NativeMapReadError expected;
};

inline std::vector<std::uint8_t> bytesOf(std::span<const std::uint8_t> span)
{
    return {span.begin(), span.end()};
}

inline std::vector<Lcn1Fixture> lcn1Fixtures()
{
    using E = NativeMapReadError;
    using R = NativeMapStreamReader;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<Lcn1Fixture> all;
    const auto add = [&all](std::string name, const Lcn1Bytes& bytes, E expected) {
        all.push_back({std::move(name), bytes.bytes(), expected});
    };
    const Lcn1Bytes mixed = mixedLayersStream();
    Lcn1Bytes headerOnly;
    headerOnly.header(10, 20, 110, 220, 0);

    add("header_only", headerOnly, E::None);
    all.push_back({"header_cut_to_43", bytesOf(headerOnly.first(43)), E::HeaderTooShort});
    all.push_back({"magic_and_version_only", bytesOf(headerOnly.first(8)), E::HeaderTooShort});
    all.push_back({"magic_only", bytesOf(headerOnly.first(4)), E::HeaderTooShort});
    Lcn1Bytes wrongMagic;
    wrongMagic.u32(0x324E434C).u32(1).f64(0).f64(0).f64(1).f64(1).u32(0);
    add("wrong_magic", wrongMagic, E::WrongMagic);
    Lcn1Bytes wrongVersion;
    wrongVersion.u32(R::kMagic).u32(2).f64(0).f64(0).f64(1).f64(1).u32(0);
    add("wrong_version", wrongVersion, E::WrongVersion);
    Lcn1Bytes flat;
    flat.header(5, 5, 5, 9, 0);
    add("zero_width_extent", flat, E::None);
    Lcn1Bytes nanExtent;
    nanExtent.header(nan, 0, 10, 10, 1).layer(1, 1).feature(1, 1, 1).part({{3, 4}});
    add("nan_extent", nanExtent, E::None);
    Lcn1Bytes layerCut;
    layerCut.header(0, 0, 1, 1, 1);
    add("layer_missing", layerCut, E::RunsPastEnd);

    add("mixed_layers", mixed, E::None);
    Lcn1Bytes trailing = mixed;
    trailing.u32(0xDEADBEEF).u32(12345);
    add("mixed_layers_trailing_bytes", trailing, E::None);
    all.push_back({"mixed_layers_cut_in_last_point", bytesOf(mixed.first(mixed.size() - 1)), E::RunsPastEnd});
    add("box_edge_cases", boxEdgeCasesStream(), E::None);

    add("layers_at_limit", emptyLayersStream(R::kMaxLayerCount), E::None);
    add("layers_over_limit", emptyLayersStream(R::kMaxLayerCount + 1), E::TooManyLayers);
    add("features_at_limit_cut", declaredFeatures(R::kMaxFeatureCount), E::RunsPastEnd);
    add("features_over_limit", declaredFeatures(R::kMaxFeatureCount + 1), E::TooManyFeatures);
    add("parts_at_limit_cut", declaredParts(R::kMaxPartCount), E::RunsPastEnd);
    add("parts_over_limit", declaredParts(R::kMaxPartCount + 1), E::TooManyParts);
    add("points_at_limit_cut", declaredPoints(R::kMaxPointCount), E::RunsPastEnd);
    add("points_over_limit", declaredPoints(R::kMaxPointCount + 1), E::TooManyPoints);
    return all;
}

} // namespace formloom::test
