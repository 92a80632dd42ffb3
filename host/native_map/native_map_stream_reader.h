#pragma once
// Decodes one native map byte stream ("LCN1") into the renderer's layers. Every field is
// bounds-checked before it is read and no count reserves more memory than the bytes left
// can fill, so any input gives either the layers or an error, never a crash.
#include "native_map/native_map_extent.h"
#include "native_map/native_map_layer.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

// Why a stream was refused; the renderer only needs to know that it was.
enum class NativeMapReadError {
    None,
    HeaderTooShort,  // fewer than the 44 header bytes
    WrongMagic,      // not "LCN1"
    WrongVersion,    // not version 1
    TooManyLayers,   // a layer count above 2,048
    TooManyFeatures, // a feature count above 10,000,000
    TooManyParts,    // a part count above 1,000,000
    TooManyPoints,   // a point count above 50,000,000
    RunsPastEnd,     // a field that runs past the end of the stream
    LayerTooLarge,   // a layer with more points than 32-bit indices can address
};

// Everything one load produces, built outside the renderer's lock and swapped in whole.
struct NativeMapData {
    NativeMapExtent extent;
    std::vector<NativeMapLayer> layers;

    // Builds every layer's grid for this extent.
    void buildGrids();
};

struct NativeMapReadResult {
    NativeMapReadError error = NativeMapReadError::None;
    NativeMapData data; // empty unless the stream was valid

    bool ok() const { return error == NativeMapReadError::None; }
};

class NativeMapStreamReader {
public:
    static constexpr std::uint32_t kMagic = 0x314E434C; // "LCN1" read little-endian
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxLayerCount = 2'048;
    static constexpr std::uint32_t kMaxFeatureCount = 10'000'000;
    static constexpr std::uint32_t kMaxPartCount = 1'000'000;
    static constexpr std::uint32_t kMaxPointCount = 50'000'000;

    static constexpr std::size_t kHeaderSize = 44;
    static constexpr std::size_t kLayerRecordSize = 28;
    static constexpr std::size_t kFeatureRecordSize = 12;
    static constexpr std::size_t kPointSize = 16;

    // Decodes a whole stream; bytes after the last layer are ignored. The grids are not
    // built (NativeMapData::buildGrids). On any error the result holds no layers.
    static NativeMapReadResult read(std::span<const std::uint8_t> bytes);
};

} // namespace formloom
