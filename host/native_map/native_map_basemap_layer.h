#pragma once
// What the renderer draws under the layers while its basemap mode is on: an imagery layer
// that keeps its own tiles. The renderer tells it the view of each full frame and has it
// draw into every band of that frame, in texture pixels.
#include <QPainter>

namespace formloom {

// The view of one full frame: texture size, pixel ratio, scale and offsets of the view
// geometry, and the data extent with the stream's minimum corner.
struct NativeMapFrameView {
    int width = 0;  // texture pixels
    int height = 0; // texture pixels
    double pixelRatio = 1.0;
    double scale = 1.0; // logical pixels per layer unit
    double offsetX = 0.0;
    double offsetY = 0.0;
    double originX = 0.0; // the stream's minimum corner, added back for absolute coordinates
    double originY = 0.0;
    double extentWidth = 1.0;
    double extentHeight = 1.0;
};

class NativeMapBasemapLayer {
public:
    virtual ~NativeMapBasemapLayer() = default;

    // Basemap mode switched on or off (called without the renderer's lock held).
    virtual void setEnabled(bool enabled) = 0;
    // Once per full frame with basemap mode on, before any band is drawn: take the tiles
    // decoded since the last frame, then ask for the missing ones of this view.
    virtual void uploadTiles() = 0;
    virtual void scheduleTiles(const NativeMapFrameView& view) = 0;
    // Draws the cached tiles of the view; `painter` maps texture pixels to the band. Called
    // for each band, possibly on several threads at once.
    virtual void drawTiles(QPainter& painter, const NativeMapFrameView& view) = 0;
};

} // namespace formloom
