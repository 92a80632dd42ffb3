#pragma once
// The last finished full-mode frame of a map view, kept as an image of one pixel per
// logical pixel, so that while the user pans, zooms or resizes a panel the view can show
// it scaled and shifted instead of drawing every feature again, and so that a paint of a
// view that has not changed shows it as it is.
#include "screens/data_viewer/map/frame_identity.h"
#include "screens/data_viewer/map/map_canvas.h"

#include <QImage>

#include <optional>

namespace formloom {

class ViewportFrameCache {
public:
    // Whether the frame may stand in for a view of that content and extent, whatever its
    // zoom, pan and size: an image is held with the same signature, extent (within 1e-10)
    // and display system.
    bool canTransform(std::uint64_t signature, std::span<const double> extent, bool useWebMercator) const;
    // Whether the frame is exactly the one a view of that identity shows.
    bool matches(const FrameIdentity& view) const;

    // Draws the frame for a new pan and zoom: scaled by the ratio of the two views' scales
    // and shifted so that the extent's corner (minX, maxY) lands where the new view puts
    // it; stretched over the whole view instead when the view's size has changed. Nothing
    // without an image or when the frame's zoom is 0 or nearly so.
    void drawTransformed(MapCanvas& canvas, std::span<const double> extent, QPointF pan, QSizeF size,
                         bool useWebMercator, double zoom) const;
    // Draws the frame as it is at the origin.
    void drawExact(MapCanvas& canvas) const;

    // Stores a new frame, releasing the previous image.
    void replace(FrameIdentity identity, QImage image);
    // Releases the image; the size becomes zero and the extent empty.
    void invalidate();

    bool hasImage() const { return !image_.isNull(); }
    const QImage& image() const { return image_; }
    const FrameIdentity& identity() const { return identity_; }

private:
    QImage image_;
    FrameIdentity identity_;
};

} // namespace formloom
