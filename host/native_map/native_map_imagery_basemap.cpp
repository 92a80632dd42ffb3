#include "native_map/native_map_imagery_basemap.h"

#include <QTransform>

#include <utility>

namespace formloom {

NativeMapImageryBasemap::NativeMapImageryBasemap(std::function<void()> requestFrame, NativeMapImageryOptions options)
    : tiles_(std::move(requestFrame), std::move(options))
{}

void NativeMapImageryBasemap::setEnabled(bool enabled)
{
    tiles_.setEnabled(enabled);
}

void NativeMapImageryBasemap::uploadTiles()
{
    tiles_.uploadTiles();
}

void NativeMapImageryBasemap::scheduleTiles(const NativeMapFrameView& view)
{
    tiles_.scheduleTiles(imageryView(view));
}

void NativeMapImageryBasemap::drawTiles(QPainter& painter, const NativeMapFrameView& view)
{
    // The tiles draw in device pixels, so the band's shift from texture pixels moves the
    // view instead; the renderer only ever translates a band's painter.
    NativeMapImageryView shifted = imageryView(view);
    const QTransform toBand = painter.worldTransform();
    shifted.offsetX += toBand.dx();
    shifted.offsetY += toBand.dy();
    tiles_.drawTiles(painter, shifted);
}

NativeMapImageryView NativeMapImageryBasemap::imageryView(const NativeMapFrameView& view)
{
    // Layer coordinates are relative to the stream's minimum corner, so the extent's left
    // edge is 0 and its top edge the extent's height.
    NativeMapImageryView imagery;
    imagery.width = view.width;
    imagery.height = view.height;
    imagery.scale = view.scale * view.pixelRatio;
    imagery.offsetX = view.offsetX * view.pixelRatio;
    imagery.offsetY = view.offsetY * view.pixelRatio;
    imagery.minX = 0.0;
    imagery.maxY = view.extentHeight;
    imagery.originX = view.originX;
    imagery.originY = view.originY;
    return imagery;
}

} // namespace formloom
