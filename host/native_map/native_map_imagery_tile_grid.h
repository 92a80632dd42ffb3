#pragma once
// The imagery tiles under a frame of the host's map renderer: which level and which tiles
// of the Web Mercator tile pyramid a frame needs, where each lands in the frame's pixels,
// and each tile's key and address. The renderer's layers are normalised Web Mercator
// measured from the stream's minimum corner; the corner is added back here, so the tiles
// line up with layers wherever their extent starts.
#include <QRectF>
#include <QString>

namespace formloom {

// How a frame maps global normalised Web Mercator (x east, y north, the world from 0 to 1)
// to its pixels: a layer point (x, y), stored relative to the stream's origin, lands at
// (offsetX + (x - minX) * scale, offsetY + (maxY - y) * scale).
struct NativeMapImageryView {
    int width = 0;        // frame pixels
    int height = 0;       // frame pixels
    double scale = 1.0;   // frame pixels per layer unit
    double offsetX = 0.0; // frame pixel of the data extent's left edge
    double offsetY = 0.0; // frame pixel of the data extent's top edge
    double minX = 0.0;    // the data extent's left, in layer units
    double maxY = 1.0;    // the data extent's top, in layer units
    double originX = 0.0; // the stream's minimum corner in global units
    double originY = 0.0;
};

// A block of tiles of one level, both ends inclusive.
struct NativeMapImageryRange {
    int level = 0;
    int firstColumn = 0;
    int lastColumn = -1;
    int firstRow = 0;
    int lastRow = -1;
};

// The highest level whose tiles are 256 pixels or more when the world is `worldPixels`
// wide, between 0 and 19; 0 when the width is not a number.
int nativeMapImageryLevel(double worldPixels);
// The tiles of the frame's level that its pixels show, with one tile of margin on every
// side, each bound clamped to the level's columns and rows.
NativeMapImageryRange nativeMapImageryRange(const NativeMapImageryView& view);
// The frame rectangle of a tile.
QRectF nativeMapImageryTileRect(const NativeMapImageryView& view, int level, int column, int row);
// The tile key: level, column and row joined by "/".
QString nativeMapImageryTileKey(int level, int column, int row);
// The tile's address on the imagery server at `baseAddress` (scheme, host and port).
QString nativeMapImageryTileUrl(const QString& baseAddress, int level, int column, int row);

} // namespace formloom
