#pragma once
// Which tiles of the Web Mercator tile pyramid cover a map view, and where each lands on the
// screen. Tiles are 256 pixels; level z has 2^z by 2^z of them, columns counted from the
// west and rows from the north. The placement follows the view's transform, so the tiles
// line up with the layers drawn under it.
#include "map_view/data_map_transform.h"
#include "map_view/viewer_basemap.h"

#include <QRectF>
#include <QSizeF>

#include <span>
#include <vector>

namespace formloom {

// Logical pixels of one tile at the scale its level is chosen for.
inline constexpr double kTilePixels = 256.0;

// A block of tiles of one level, both ends inclusive; empty when a last is below its first.
struct TileRange {
    int level = 0;
    int firstColumn = 0;
    int lastColumn = -1;
    int firstRow = 0;
    int lastRow = -1;

    bool isEmpty() const { return lastColumn < firstColumn || lastRow < firstRow; }
    // The number of tiles in the block.
    long long count() const
    {
        return isEmpty() ? 0 : static_cast<long long>(lastColumn - firstColumn + 1) * (lastRow - firstRow + 1);
    }
};

// One tile of a view and the screen rectangle it fills.
struct PlacedTile {
    int level = 0;
    int column = 0;
    int row = 0;
    QRectF rect;
};

// The highest tile level a basemap's services have: 19 for the street map, 20 for imagery.
int tileLevelCap(ViewerBasemap basemap);

// The highest level whose tiles are shown at 256 logical pixels or more when the whole world
// is `worldPixels` wide, clamped to [0, cap]; 0 when the width is not a number.
int tileLevelForWorldWidth(double worldPixels, int cap);

// The tiles of `level` that a view of `size` under `transform` (Web Mercator display) shows,
// with one tile of margin on every side, never beyond the world's edges.
TileRange visibleTileRange(const DataMapTransform& transform, QSizeF size, int level);

// The screen rectangle of a tile: from its north-west corner to its south-east corner plus
// one logical pixel each way, so neighbouring tiles overlap and no seam shows between them.
QRectF tilePlacement(const DataMapTransform& transform, int level, int column, int row);

// Every tile that a view of `size` needs for `basemap` at `zoom` and `pan`, `extent` being
// [west, south, east, north] in longitude and latitude: column by column, each column from
// north to south. Empty for the basemap none.
std::vector<PlacedTile> tilesForView(ViewerBasemap basemap, std::span<const double> extent, double zoom, QPointF pan,
                                     QSizeF size);

} // namespace formloom
