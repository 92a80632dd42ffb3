/*
 * Decides whether the last frame can stand in for the current view and draws it. canTransform
 * compares the content signature, extent and display system, while matches compares the whole
 * identity. drawTransformed rebuilds the old and new map transforms to scale and shift the stored
 * image, and drawExact paints it unchanged. replace and invalidate change what is held.
 */
#include "screens/data_viewer/map/viewport_frame_cache.h"

#include "map_view/data_map_transform.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

constexpr double kSmallestZoom = 1e-12;
constexpr double kSmallestScale = 1e-12;

} // namespace

bool ViewportFrameCache::canTransform(std::uint64_t signature, std::span<const double> extent,
                                      bool useWebMercator) const
{
    return hasImage() && sameExtent(identity_.extent, extent) && identity_.useWebMercator == useWebMercator &&
           identity_.signature == signature;
}

bool ViewportFrameCache::matches(const FrameIdentity& view) const
{
    return hasImage() && sameFrame(identity_, view);
}

void ViewportFrameCache::drawTransformed(MapCanvas& canvas, std::span<const double> extent, QPointF pan, QSizeF size,
                                         bool useWebMercator, double zoom) const
{
    // The negated comparison also rejects a NaN zoom, and an extent with fewer than four values
    // has no (minX, maxY) corner to anchor on.
    if (!hasImage() || !(std::fabs(identity_.zoom) >= kSmallestZoom) || extent.size() < 4)
        return;
    const DataMapTransform before(size, extent, identity_.pan, useWebMercator, identity_.zoom);
    const DataMapTransform now(size, extent, pan, useWebMercator, zoom);
    // For example, an old scale of 2 and a new scale of 3 give r = 1.5; the floor keeps a zero old
    // scale from dividing by zero.
    const double r = now.scale() / std::max(before.scale(), kSmallestScale);
    const double minX = before.effectiveExtent()[0];
    const double maxY = before.effectiveExtent()[3];
    const QPointF c0 = before.projectedPoint(minX, maxY);
    const QPointF c1 = now.projectedPoint(minX, maxY);
    // A point p of the old frame lands at p * r + t, so t puts the scaled corner c0 * r exactly on
    // c1.
    const QPointF t = c1 - c0 * r;
    canvas.save();
    canvas.clipRect(QRectF(0.0, 0.0, size.width(), size.height()));
    // With a changed size, the image is stretched over the view and r and t are not used.
    if (!sameSize(size, identity_.size))
        canvas.drawImage(image_, QRectF(0.0, 0.0, size.width(), size.height()), false);
    else
        canvas.drawImage(image_, QRectF(t.x(), t.y(), image_.width() * r, image_.height() * r), false);
    canvas.restore();
}

void ViewportFrameCache::drawExact(MapCanvas& canvas) const
{
    if (hasImage())
        canvas.drawImage(image_, QRectF(0.0, 0.0, image_.width(), image_.height()), false);
}

void ViewportFrameCache::replace(FrameIdentity identity, QImage image)
{
    // Dropping the held image first releases it here, rather than leaving it with the moved-from
    // parameter after QImage's swapping move.
    image_ = QImage();
    image_ = std::move(image);
    identity_ = std::move(identity);
}

void ViewportFrameCache::invalidate()
{
    image_ = QImage();
    // Only the size and extent are reset; signature, pan and zoom stay, but without an image both
    // checks return false anyway.
    identity_.size = QSizeF(0.0, 0.0);
    identity_.extent.clear();
}

} // namespace formloom
