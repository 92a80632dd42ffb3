#pragma once
// Packs map layers into one native map byte stream ("LCN1"), the payload the host's
// renderer decodes: a 44-byte header with the combined extent, then per layer a 28-byte
// record followed by its features, each a 12-byte record followed by its parts of points.
// All numbers are little-endian with no padding.
#include "core/progress_range.h"
#include "core/user_error.h"
#include "models/map_compiler_models.h"
#include "platform/threads/thread_pool.h"

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QStringView>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace formloom {

// Layers the map renderer cannot draw: more layers, or more features in one layer, than a
// stream may carry. The message says which limit was passed.
class NativeMapTooLargeError : public UserError {
public:
    using UserError::UserError;
};

class NativeMapStreamWriter {
public:
    static constexpr std::uint32_t kMagic = 0x314E434C; // "LCN1" read little-endian
    static constexpr std::uint32_t kVersion = 1;

    // Colours written for colour texts that do not read.
    static constexpr std::uint32_t kStrokeFallback = 0xFF176B2C;
    static constexpr std::uint32_t kFillFallback = 0x4039A845;

    // Geometry codes.
    static constexpr std::uint32_t kOtherCode = 0;
    static constexpr std::uint32_t kPointCode = 1;
    static constexpr std::uint32_t kLineCode = 2;
    static constexpr std::uint32_t kPolygonCode = 3;

    // Debug name of the worker thread that packs for the renderer.
    static constexpr char kWorkerName[] = "Lumecarta native map packer";
    // The most layers a stream carries, and the most features in one of its layers: the
    // renderer refuses a stream with more.
    static constexpr std::size_t kMaxLayerCount = 2'048;
    static constexpr std::size_t kMaxFeatureCount = 10'000'000;

    // Throws NativeMapTooLargeError when `layers` pass either limit.
    static void checkDrawable(std::span<const MapLayerSource> layers);

    // The byte stream of `layers`, in their own coordinates or, with `useWebMercator`, each
    // point through its layer's converter into normalised Web Mercator. Pure; runs on any
    // thread, and writes a large layer in slices on the calling thread and the threads of
    // `executor` that are free (the bytes do not depend on it). Reports its progress to
    // `progress` and stops with OperationCancelledError soon after it is cancelled. Throws
    // std::bad_alloc when the stream does not fit in memory.
    static QByteArray packLayers(std::span<const MapLayerSource> layers, bool useWebMercator,
                                 ProgressRange progress = {},
                                 platform::Executor& executor = platform::ThreadPool::processPool());

    // Packs `layers` (the caller's copy, handed over) on a thread of `executor` named
    // kWorkerName. When no thread can be had or packing fails, packs again on the thread
    // of `context`, the caller's (a cancelled `feedback` fails that attempt too). The
    // future holds the stream, or the exception of the second attempt; it finishes through
    // the event loop of `context`'s thread and is cancelled when `context` is destroyed first.
    static QFuture<QByteArray> packLayersOnWorker(std::vector<MapLayerSource> layers, bool useWebMercator,
                                                  QObject* context, std::shared_ptr<Feedback> feedback = {},
                                                  platform::Executor& executor = platform::ThreadPool::processPool());

    // The ARGB colour of a colour text: "#AARRGGBB" as given, "#RRGGBB" with the alpha
    // round(clamp(alpha, 0, 1) × 255) (a NaN alpha counts as 0), anything else `fallback`.
    // The text is trimmed and its first "#" removed before it is read.
    static std::uint32_t parseArgb(QStringView text, std::uint32_t fallback, double alpha);

    // The code of a geometry type text, by lower-case substring: "point" 1, else "line" 2,
    // else "polygon" 3, else 0.
    static std::uint32_t geometryTypeCode(QStringView typeText);

    // The code written for a feature: that of its geometry's type text, or `layerCode` when
    // that gives 0.
    static std::uint32_t featureGeometryCode(const MapGeometry& geometry, std::uint32_t layerCode);

    // The header's extent [minX, minY, maxX, maxY] over every layer with a four-number
    // extent: the extents themselves, or in Web Mercator the projections of nine samples of
    // each. [-180, -90, 180, 90] (raw) or [0, 0, 1, 1] (Web Mercator) when there is no such
    // layer or a result is not finite.
    static std::array<double, 4> combinedExtent(std::span<const MapLayerSource> layers, bool useWebMercator);
};

} // namespace formloom
