/*
 * Turns a frame's view into tile pyramid terms: it picks a level from the frame's scale, inverts
 * the frame's pixel mapping to find the global coordinates under the frame's corners, and converts
 * those into a clamped block of columns and rows. nativeMapImageryTileRect runs the same mapping
 * forwards to place each tile in frame pixels. Rows are counted from the north edge, so every y is
 * flipped as 1 - y before it becomes a row. Keys are level/column/row, while addresses put the row
 * before the column.
 */
#include "native_map/native_map_imagery_tile_grid.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

constexpr int kMaximumLevel = 19;

// floor(value) clamped to [0, last]; NaN gives 0.
int clampedIndex(double value, int offset, int last)
{
    if (std::isnan(value))
        return 0;
    // The offset widens the block by one tile: -1 for first bounds, +1 for last. Example: at level
    // 2 (n = 4) a left edge at x 0.3 gives 1.2, floor 1, minus 1, so column 0.
    const double index = std::floor(value) + offset;
    return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(last)));
}

// The global coordinates under frame pixel (px, py).
double globalX(const NativeMapImageryView& view, double px)
{
    return (px - view.offsetX) / view.scale + view.minX + view.originX;
}
double globalY(const NativeMapImageryView& view, double py)
{
    return view.maxY - (py - view.offsetY) / view.scale + view.originY;
}

} // namespace

int nativeMapImageryLevel(double worldPixels)
{
    // max(1.0, …) keeps the logarithm finite for zero or negative widths, and widths below 256
    // give a negative level that the clamp raises to 0. Example: 1024 pixels gives log2(4) = 2, so
    // level 2.
    const double level = std::floor(std::log2(std::max(1.0, worldPixels) / 256.0));
    if (std::isnan(level))
        return 0;
    return static_cast<int>(std::clamp(level, 0.0, static_cast<double>(kMaximumLevel)));
}

NativeMapImageryRange nativeMapImageryRange(const NativeMapImageryView& view)
{
    NativeMapImageryRange range;
    // The scale is pixels per layer unit, and the world is one unit wide, so the scale is the
    // world's width in pixels.
    range.level = nativeMapImageryLevel(view.scale);
    const int n = 1 << range.level;
    // min and max below make the bounds hold whichever corner maps to the smaller coordinate.
    const double left = globalX(view, 0), right = globalX(view, view.width);
    const double top = globalY(view, 0), bottom = globalY(view, view.height);
    range.firstColumn = clampedIndex(std::min(left, right) * n, -1, n - 1);
    range.lastColumn = clampedIndex(std::max(left, right) * n, 1, n - 1);
    // The larger y lies further north, so it gives the smaller row and sets the first row.
    range.firstRow = clampedIndex((1.0 - std::max(top, bottom)) * n, -1, n - 1);
    range.lastRow = clampedIndex((1.0 - std::min(top, bottom)) * n, 1, n - 1);
    return range;
}

QRectF nativeMapImageryTileRect(const NativeMapImageryView& view, int level, int column, int row)
{
    const double n = static_cast<double>(1 << level);
    // These lambdas invert globalX and globalY, so a tile's corners land where its global
    // coordinates fall in the frame.
    const auto px = [&](double x) { return (x - view.originX - view.minX) * view.scale + view.offsetX; };
    const auto py = [&](double y) { return (view.maxY - (y - view.originY)) * view.scale + view.offsetY; };
    const double left = px(column / n), right = px((column + 1) / n);
    const double top = py(1.0 - row / n), bottom = py(1.0 - (row + 1) / n);
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QString nativeMapImageryTileKey(int level, int column, int row)
{
    return QString::number(level) + u'/' + QString::number(column) + u'/' + QString::number(row);
}

QString nativeMapImageryTileUrl(const QString& baseAddress, int level, int column, int row)
{
    // This service's path takes the row before the column, unlike the tile key.
    return baseAddress + QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/") +
           QString::number(level) + u'/' + QString::number(row) + u'/' + QString::number(column);
}

} // namespace formloom
