#pragma once
// The renderer's basemap layer served by the imagery tiles: it turns the renderer's frame
// view into the tiles' view and keeps a band's painter offset, so every band of a frame
// places the tiles where one pass over the whole frame would.
#include "native_map/native_map_basemap_layer.h"
#include "native_map/native_map_imagery_tiles.h"

#include <functional>

namespace formloom {

class NativeMapImageryBasemap final : public NativeMapBasemapLayer {
public:
    // `requestFrame` is called from the tile workers whenever a tile has arrived.
    NativeMapImageryBasemap(std::function<void()> requestFrame, NativeMapImageryOptions options);

    void setEnabled(bool enabled) override;
    void uploadTiles() override;
    void scheduleTiles(const NativeMapFrameView& view) override;
    // Safe from several bands at once; the painter may be translated to the band's rows.
    void drawTiles(QPainter& painter, const NativeMapFrameView& view) override;

    // The tiles' view of a frame, in texture pixels.
    static NativeMapImageryView imageryView(const NativeMapFrameView& view);
    // The imagery tiles themselves (tests look at their cache).
    const NativeMapImageryTiles& tiles() const { return tiles_; }

private:
    NativeMapImageryTiles tiles_;
};

} // namespace formloom
