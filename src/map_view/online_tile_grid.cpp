/*
 * Works out which Web Mercator tiles a view needs and where each one is drawn. tilesForView builds
 * the view's transform, then picks a level from its scale through tileLevelForWorldWidth, capped
 * by tileLevelCap. It then bounds the visible block with visibleTileRange and places each tile
 * with tilePlacement. Projected coordinates are used as fractions of the world, x from the west
 * and y from the south. Multiplying them by 2^level gives tile numbers, and rows come from 1 − y.
 */
#include "map_view/online_tile_grid.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

// floor(value) as a tile number, kept within [-2, tilesPerAxis + 1] so that neither a huge
// value nor NaN reaches the integer conversion; NaN lands below the range.
int tileIndexAt(double value, int tilesPerAxis)
{
    // A NaN gives -2. A first index then becomes max(-3, 0) = 0 and a last index becomes min(-1, n
    // − 1) = -1, so the range is left empty.
    if (std::isnan(value))
        return -2;
    return static_cast<int>(std::clamp(std::floor(value), -2.0, static_cast<double>(tilesPerAxis) + 1.0));
}

} // namespace

int tileLevelCap(ViewerBasemap basemap)
{
    switch (basemap) {
    case ViewerBasemap::openStreetMap:
        return 19;
    case ViewerBasemap::esriSatellite:
    case ViewerBasemap::esriHybrid:
        return 20;
    case ViewerBasemap::none:
        break;
    }
    return 0;
}

int tileLevelForWorldWidth(double worldPixels, int cap)
{
    // This is log2 of how many 256-pixel tiles fit across the world, floored. A width of 1024
    // gives log2(4) = 2, and 1000 gives floor(1.97) = 1. A width of zero gives −infinity, which is
    // clamped to 0; a negative width gives NaN.
    const double level = std::floor(std::log(worldPixels / kTilePixels) / std::log(2.0));
    if (std::isnan(level))
        return 0;
    return static_cast<int>(std::clamp(level, 0.0, static_cast<double>(std::max(cap, 0))));
}

TileRange visibleTileRange(const DataMapTransform& transform, QSizeF size, int level)
{
    const int n = 1 << level;
    const QPointF a = transform.projectedAtScreen(QPointF(0, 0));
    const QPointF b = transform.projectedAtScreen(QPointF(size.width(), size.height()));
    TileRange range;
    range.level = level;
    // The screen corners may come back in either order, so min and max pick the sides. One tile of
    // margin is added each way, then the result is clipped to [0, n − 1]. At level 2 with x from
    // 0.3 to 0.6, the columns run from floor(1.2) − 1 = 0 to floor(2.4) + 1 = 3.
    range.firstColumn = std::max(tileIndexAt(std::min(a.x(), b.x()) * n, n) - 1, 0);
    range.lastColumn = std::min(tileIndexAt(std::max(a.x(), b.x()) * n, n) + 1, n - 1);
    // Rows count from the north, so the largest y gives the first row.
    range.firstRow = std::max(tileIndexAt((1.0 - std::max(a.y(), b.y())) * n, n) - 1, 0);
    range.lastRow = std::min(tileIndexAt((1.0 - std::min(a.y(), b.y())) * n, n) + 1, n - 1);
    return range;
}

QRectF tilePlacement(const DataMapTransform& transform, int level, int column, int row)
{
    const double n = static_cast<double>(1 << level);
    // The north-west corner of tile (c, r) is at x = c/n, y = 1 − r/n; the next column and row
    // give its south-east corner.
    const QPointF p = transform.projectedPoint(column / n, 1.0 - row / n);
    const QPointF q = transform.projectedPoint((column + 1) / n, 1.0 - (row + 1) / n);
    return QRectF(p.x(), p.y(), q.x() - p.x() + 1.0, q.y() - p.y() + 1.0);
}

std::vector<PlacedTile> tilesForView(ViewerBasemap basemap, std::span<const double> extent, double zoom, QPointF pan,
                                     QSizeF size)
{
    // With fewer than four extent values there is nothing to build a transform from, so no tiles
    // are returned.
    if (basemap == ViewerBasemap::none || extent.size() < 4)
        return {};
    const DataMapTransform transform(size, extent, pan, true, zoom);
    const int level = tileLevelForWorldWidth(transform.scale(), tileLevelCap(basemap));
    const TileRange range = visibleTileRange(transform, size, level);
    std::vector<PlacedTile> tiles;
    tiles.reserve(static_cast<size_t>(range.count()));
    for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            tiles.push_back({level, column, row, tilePlacement(transform, level, column, row)});
    }
    return tiles;
}

} // namespace formloom
