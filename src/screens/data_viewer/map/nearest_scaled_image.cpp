/*
 * Stretches the visible part of an image into a target rectangle by nearest pixels. The source
 * column under each output column and the source row under each output row are worked out once.
 * Pixels are then copied row by row in runs of 32 rows spread over parallelFor, and each run
 * writes only its own scan lines of the result.
 */
#include "screens/data_viewer/map/nearest_scaled_image.h"

#include "core/parallel_for.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace formloom {

namespace {

// Rows per iteration of the parallel loop.
constexpr int kRowsPerRun = 32;

// The image index under each pixel of a run of `count` pixels from `first`, or -1 outside.
std::vector<int> sourceIndexes(int first, int count, double targetStart, double targetLength, int sourceLength)
{
    std::vector<int> indexes(static_cast<std::size_t>(count), -1);
    // Example: a 100-pixel source into 200 pixels from 10: step 0.5; pixel 10 gives
    // floor(0.5*0.5)=0, pixel 209 gives 99, and pixel 210 gives 100, which is outside and stays
    // -1.
    const double step = sourceLength / targetLength;
    for (int i = 0; i < count; ++i) {
        const double at = std::floor((first + i + 0.5 - targetStart) * step);
        if (at >= 0.0 && at < sourceLength)
            indexes[static_cast<std::size_t>(i)] = static_cast<int>(at);
    }
    return indexes;
}

} // namespace

QImage nearestScaledPart(const QImage& image, const QRectF& target, const QRect& visible)
{
    QImage part(visible.size(), QImage::Format_ARGB32_Premultiplied);
    // The negated tests also treat a NaN target size as empty.
    if (part.isNull() || image.isNull() || !(target.width() > 0.0) || !(target.height() > 0.0)) {
        part.fill(Qt::transparent);
        return part;
    }
    const std::vector<int> columns =
        sourceIndexes(visible.left(), visible.width(), target.left(), target.width(), image.width());
    const std::vector<int> rows =
        sourceIndexes(visible.top(), visible.height(), target.top(), target.height(), image.height());
    // Rounded up: 70 rows give 3 runs of 32, 32 and 6 rows.
    const std::size_t runs = (rows.size() + kRowsPerRun - 1) / kRowsPerRun;
    parallelFor(runs, [&](std::size_t run) {
        const std::size_t end = std::min(rows.size(), (run + 1) * kRowsPerRun);
        for (std::size_t y = run * kRowsPerRun; y < end; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(part.scanLine(static_cast<int>(y)));
            // A row outside the target is cleared to transparent as a whole.
            if (rows[y] < 0) {
                std::fill(out, out + columns.size(), 0u);
                continue;
            }
            const auto* in = reinterpret_cast<const std::uint32_t*>(image.constScanLine(rows[y]));
            for (std::size_t x = 0; x < columns.size(); ++x)
                out[x] = columns[x] < 0 ? 0u : in[columns[x]];
        }
    });
    return part;
}

} // namespace formloom
