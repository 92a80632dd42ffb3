#pragma once
// Stretching an image by its nearest pixels, on every core: what a map view does with its
// last frame on every step of a zoom, where the toolkit's own scaled drawing of a large
// transparent image takes several times as long as copying the pixels and drawing them
// unscaled.
#include <QImage>
#include <QRect>
#include <QRectF>

namespace formloom {

// The part `visible` (whole pixels) of `image` stretched into `target`, each pixel taking
// the image pixel nearest its centre, as an image of `visible`'s size; pixels outside
// `target` are transparent. `image` is ARGB32 premultiplied; so is the result.
QImage nearestScaledPart(const QImage& image, const QRectF& target, const QRect& visible);

} // namespace formloom
