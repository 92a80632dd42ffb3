#pragma once
// Turning a small image (a label set upright) onto whole pixels, bilinearly, as the toolkit's
// smooth transformed drawing does, but without a painter: a map frame turns hundreds of
// labels, and setting up a painter and its transformed blend for each one costs several
// times the sampling itself.
#include <QImage>
#include <QRect>
#include <QTransform>

namespace formloom {

// Samples `source`'s top-left `sourceSize` pixels under `transform` (source pixels to
// target coordinates; invertible) into `target`, whose top-left pixel is the pixel `box`
// begins at: each pixel of `box` takes the bilinear sample of the source at its centre.
// Pixels whose sample would read beyond the source's outermost pixels are left as they
// are, so the source is meant to have a transparent border. `source` and `target` are
// ARGB32 premultiplied; `target` is at least `box` large. The pixels depend only on the
// source, the transform and the pixel's place in the box's coordinates, never on the box's
// extent, so boxes that split an area give the pixels of the whole.
void drawTurnedBilinear(const QImage& source, QSize sourceSize, const QTransform& transform, QImage& target,
                        const QRect& box);

} // namespace formloom
