#include "screens/data_viewer/map/painter_map_canvas.h"

#include "screens/data_viewer/map/map_label_text.h"
#include "screens/data_viewer/map/nearest_scaled_image.h"
#include "screens/data_viewer/map/turned_image.h"

#include <cmath>
#include <cstring>

namespace formloom {

namespace {

// Makes `image` at least `size` large, and clears its top-left `size` pixels.
void clearScratch(QImage& image, QSize size)
{
    if (image.width() < size.width() || image.height() < size.height()) {
        image = QImage(size.expandedTo(image.size()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return;
    }
    for (int y = 0; y < size.height(); ++y)
        std::memset(image.scanLine(y), 0, static_cast<std::size_t>(size.width()) * 4);
}

bool isWholePixelShift(const QTransform& t)
{
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
}

} // namespace

PainterMapCanvas::PainterMapCanvas(QPainter& painter) : painter_(painter)
{
    // A clip the painter came with may be any shape.
    const QPaintDevice* device = painter_.device();
    clipKnown_ = device && !painter_.hasClipping();
    if (clipKnown_)
        clip_ = QRectF(0.0, 0.0, device->width(), device->height());
}

void PainterMapCanvas::save()
{
    painter_.save();
    savedClips_.emplace_back(clip_, clipKnown_);
}

void PainterMapCanvas::restore()
{
    painter_.restore();
    if (!savedClips_.empty()) {
        std::tie(clip_, clipKnown_) = savedClips_.back();
        savedClips_.pop_back();
    }
}

void PainterMapCanvas::clipRect(const QRectF& rect)
{
    painter_.setClipRect(rect, Qt::IntersectClip);
    if (painter_.transform().type() <= QTransform::TxTranslate)
        clip_ &= painter_.transform().mapRect(rect);
    else
        clipKnown_ = false;
}

QImage* PainterMapCanvas::directFrame() const
{
    QPaintDevice* device = painter_.device();
    if (!clipKnown_ || !device || device->devType() != QInternal::Image || device->devicePixelRatio() != 1.0 ||
        painter_.compositionMode() != QPainter::CompositionMode_SourceOver || painter_.opacity() != 1.0)
        return nullptr;
    auto* frame = static_cast<QImage*>(device);
    const QTransform& shift = painter_.transform();
    if (frame->format() != QImage::Format_ARGB32_Premultiplied || !isWholePixelShift(shift) ||
        QRectF(clip_.toRect()) != clip_)
        return nullptr;
    // The painter's clip must still be the one this canvas set (nobody clipped it since).
    if (painter_.hasClipping() ? painter_.clipBoundingRect() != shift.inverted().mapRect(clip_)
                               : clip_ != QRectF(frame->rect()))
        return nullptr;
    return frame;
}

void PainterMapCanvas::usePen(const MapStroke& stroke)
{
    painter_.setRenderHint(QPainter::Antialiasing, stroke.antialias);
    painter_.setPen(QPen(QBrush(stroke.color), stroke.width, Qt::SolidLine, stroke.cap, stroke.join));
    painter_.setBrush(Qt::NoBrush);
}

void PainterMapCanvas::useBrush(const QColor& color)
{
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(color);
}

QPainterPath PainterMapCanvas::pathOf(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                                      bool closed) const
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    std::size_t begin = 0;
    for (const std::uint32_t end : contourEnds) {
        if (end > begin) {
            path.moveTo(points[begin]);
            for (std::size_t i = begin + 1; i < end; ++i)
                path.lineTo(points[i]);
            if (closed)
                path.closeSubpath();
        }
        begin = end;
    }
    return path;
}

void PainterMapCanvas::strokePath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                                  bool closed, const MapStroke& stroke)
{
    usePen(stroke);
    // One contour goes straight to the painter, without building a path.
    if (contourEnds.size() == 1 && contourEnds[0] <= points.size()) {
        const int count = static_cast<int>(contourEnds[0]);
        if (count < 2)
            return;
        if (closed)
            painter_.drawPolygon(points.data(), count, Qt::WindingFill);
        else
            painter_.drawPolyline(points.data(), count);
        return;
    }
    painter_.drawPath(pathOf(points, contourEnds, closed));
}

void PainterMapCanvas::fillPath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                                const QColor& color)
{
    useBrush(color);
    if (contourEnds.size() == 1 && contourEnds[0] <= points.size()) {
        painter_.drawPolygon(points.data(), static_cast<int>(contourEnds[0]), Qt::WindingFill);
        return;
    }
    painter_.drawPath(pathOf(points, contourEnds, true));
}

void PainterMapCanvas::fillCircle(QPointF centre, double radius, const QColor& color)
{
    useBrush(color);
    painter_.drawEllipse(centre, radius, radius);
}

void PainterMapCanvas::strokeCircle(QPointF centre, double radius, const MapStroke& stroke)
{
    usePen(stroke);
    painter_.drawEllipse(centre, radius, radius);
}

void PainterMapCanvas::drawImage(const QImage& image, const QRectF& target, bool smooth)
{
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    const QPaintDevice* device = painter_.device();
    const bool stretched = target.width() != image.width() || target.height() != image.height();
    if (!smooth && stretched && image.format() == QImage::Format_ARGB32_Premultiplied && device &&
        device->devicePixelRatio() == 1.0 && painter_.transform().type() <= QTransform::TxTranslate) {
        // Only the part that can show is stretched, by nearest pixels on every core, and drawn unscaled.
        QRectF shown =
            target & painter_.transform().inverted().mapRect(QRectF(0, 0, device->width(), device->height()));
        if (painter_.hasClipping())
            shown &= painter_.clipBoundingRect();
        const QRect pixels = shown.toAlignedRect();
        if (!pixels.isEmpty())
            painter_.drawImage(pixels.topLeft(), nearestScaledPart(image, target, pixels));
        return;
    }
    painter_.drawImage(target, image);
}

void PainterMapCanvas::drawLabel(const MapLabelText& label, QPointF centre, double angleRadians,
                                 const QColor& textColor, const QColor& haloColor)
{
    const QSizeF size = label.size();
    const double halo = label.haloWidth();
    if (angleRadians != 0.0 && label.glyphHalos() && textColor.alpha() == 255 &&
        drawTurnedLabel(label, centre, angleRadians, textColor, haloColor))
        return;
    QTransform local;
    local.translate(centre.x(), centre.y());
    // An unturned label keeps a plain translation, which draws glyphs from the glyph cache.
    if (angleRadians != 0.0)
        local.rotateRadians(angleRadians);
    local.translate(-size.width() / 2.0, -size.height() / 2.0);
    // Labels outside the clip (the other strips of a frame) cost nothing.
    if (painter_.hasClipping() &&
        !local.mapRect(QRectF(-halo, -halo, size.width() + 2 * halo, size.height() + 2 * halo))
             .intersects(painter_.clipBoundingRect()))
        return;
    painter_.save();
    const QTransform placement = local * painter_.transform();
    painter_.setTransform(placement);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    if (halo > 0.0) {
        // An opaque halo is the union of its glyphs' halos; a translucent one must be filled
        // once as a whole.
        if (haloColor.alpha() == 255 && label.glyphHalos())
            drawGlyphHalos(label, placement, haloColor);
        else
            painter_.fillPath(label.haloOutline(), haloColor);
    }
    painter_.setPen(textColor);
    for (const QGlyphRun& run : label.glyphs())
        painter_.drawGlyphRun(QPointF(0.0, 0.0), run);
    painter_.restore();
}

namespace {

// Calls visit(font, glyph, position) for each glyph of `label`, its position in the text box.
template <typename Visit>
void forEachGlyph(const MapLabelText& label, Visit&& visit)
{
    for (const QGlyphRun& run : label.glyphs()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            visit(font, glyphs[i], positions[i]);
    }
}

// Calls draw(image, at) for the image of each glyph of `label` in `color` (its halo
// `haloWidth` wide, or with a width of 0 the glyph itself) under `placement`, a shift: at
// the whole pixel and the nearest phase of the glyph's origin on the device.
template <typename Draw>
void forEachShiftedGlyphImage(const MapLabelText& label, const QTransform& placement, const QColor& color,
                              double haloWidth, Draw&& draw)
{
    constexpr int kPhases = MapGlyphHalos::kPhases;
    // Glyphs that far off the device are not drawn (and their pixel numbers stay in range).
    constexpr double kFarthest = 1e6;
    MapGlyphHalos& halos = *label.glyphHalos();
    MapGlyphPaths& outlines = *label.glyphOutlines();
    forEachGlyph(label, [&](const QRawFont& font, quint32 glyph, QPointF position) {
        const QPointF device = placement.map(position);
        if (!(std::abs(device.x()) < kFarthest && std::abs(device.y()) < kFarthest))
            return;
        const double qx = std::round(device.x() * kPhases);
        const double qy = std::round(device.y() * kPhases);
        const int px = static_cast<int>(std::floor(qx / kPhases));
        const int py = static_cast<int>(std::floor(qy / kPhases));
        const MapGlyphHalos::Halo h = halos.halo(font, glyph, haloWidth, color.rgba(),
                                                 static_cast<int>(qx) - px * kPhases,
                                                 static_cast<int>(qy) - py * kPhases, outlines);
        draw(h.image, QPoint(px, py) + h.offset);
    });
}

// `source` drawn over `target` (both premultiplied ARGB) with its top-left pixel at `at`,
// cut to the target.
void blendOnto(QImage& target, QPoint at, const QImage& source)
{
    const int left = std::max(0, at.x());
    const int right = std::min(target.width(), at.x() + source.width());
    const int top = std::max(0, at.y());
    const int bottom = std::min(target.height(), at.y() + source.height());
    for (int y = top; y < bottom; ++y) {
        const quint32* from = reinterpret_cast<const quint32*>(source.constScanLine(y - at.y())) - at.x();
        quint32* to = reinterpret_cast<quint32*>(target.scanLine(y));
        for (int x = left; x < right; ++x) {
            if (from[x] != 0)
                to[x] = premultipliedOver(from[x], to[x]);
        }
    }
}

} // namespace

void PainterMapCanvas::drawGlyphHalos(const MapLabelText& label, const QTransform& placement, const QColor& color)
{
    if (placement.type() <= QTransform::TxTranslate) {
        painter_.setTransform(QTransform());
        forEachShiftedGlyphImage(label, placement, color, label.haloWidth(),
                                 [&](const QImage& image, QPoint at) { painter_.drawImage(at, image); });
        painter_.setTransform(placement);
        return;
    }
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    MapGlyphHalos& halos = *label.glyphHalos();
    MapGlyphPaths& outlines = *label.glyphOutlines();
    forEachGlyph(label, [&](const QRawFont& font, quint32 glyph, QPointF position) {
        const MapGlyphHalos::Halo h = halos.halo(font, glyph, label.haloWidth(), color.rgba(), 0, 0, outlines);
        painter_.drawImage(position + QPointF(h.offset), h.image);
    });
}


const QImage& PainterMapCanvas::uprightImage(const MapLabelText& label, const QColor& textColor,
                                             const QColor& haloColor, int margin, QSize pixels)
{
    if (const QImage* kept = label.keptUpright(textColor.rgba(), haloColor.rgba()))
        return *kept;
    // One more row and column than the label needs, clear, which sampling at the edges reads.
    QImage image(pixels + QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Only images of single glyphs are set here, each made once for its glyph: the pixels
    // never hang on what the toolkit's glyph caches of this thread hold.
    const QTransform placement = QTransform::fromTranslate(margin, margin);
    const double halo = label.haloWidth();
    if (halo > 0.0 && haloColor.alpha() != 255) {
        QPainter upright(&image);
        upright.setTransform(placement);
        upright.setRenderHint(QPainter::Antialiasing, true);
        upright.fillPath(label.haloOutline(), haloColor);
    }
    auto blend = [&](const QImage& glyph, QPoint at) { blendOnto(image, at, glyph); };
    if (halo > 0.0 && haloColor.alpha() == 255)
        forEachShiftedGlyphImage(label, placement, haloColor, halo, blend);
    forEachShiftedGlyphImage(label, placement, textColor, 0.0, blend);
    return label.keepUpright(std::move(image), textColor.rgba(), haloColor.rgba());
}

bool PainterMapCanvas::drawTurnedLabel(const MapLabelText& label, QPointF centre, double angleRadians,
                                       const QColor& textColor, const QColor& haloColor)
{
    // The label is set upright on a small image from the images of its glyphs and their
    // halos, and the image is drawn turned: text turned by a new angle would have each glyph
    // rasterised afresh. The images are in logical pixels, so a device of finer pixels gets
    // the glyphs drawn at its own resolution instead; and a text that large is rare enough
    // to be drawn glyph by glyph.
    constexpr double kLargestSide = 2048.0;
    const QSizeF size = label.size();
    const int margin = static_cast<int>(std::ceil(label.haloWidth())) + 2;
    const QPaintDevice* device = painter_.device();
    if (!device || device->devicePixelRatio() != 1.0 || !(size.width() + 2 * margin < kLargestSide) ||
        !(size.height() + 2 * margin < kLargestSide))
        return false;
    const QSize pixels(static_cast<int>(std::ceil(size.width())) + 2 * margin,
                       static_cast<int>(std::ceil(size.height())) + 2 * margin);
    QTransform local;
    local.translate(centre.x(), centre.y());
    local.rotateRadians(angleRadians);
    local.translate(-size.width() / 2.0 - margin, -size.height() / 2.0 - margin);
    // Labels outside the clip (the other strips of a frame) cost nothing.
    if (painter_.hasClipping() &&
        !local.mapRect(QRectF(0.0, 0.0, pixels.width(), pixels.height())).intersects(painter_.clipBoundingRect()))
        return true;
    const QImage& upright = uprightImage(label, textColor, haloColor, margin, pixels);
    const QRectF source(0.0, 0.0, pixels.width(), pixels.height());
    if (QImage* frame = directFrame()) {
        // Sampled straight onto the frame's pixels, which the painter draws into.
        const QPoint shift(static_cast<int>(painter_.transform().dx()), static_cast<int>(painter_.transform().dy()));
        const QRect visible = local.mapRect(source).toAlignedRect() & clip_.toRect().translated(-shift);
        drawTurnedBilinear(upright, pixels, local, *frame, -shift, visible, TurnedDraw::Over);
        return true;
    }
    painter_.save();
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (isWholePixelShift(painter_.transform())) {
        // Turned onto an image of its own at whole pixels of the frame, then set down
        // unturned: every strip of a frame must show the pixels the whole frame does.
        const QRect box = local.mapRect(source).toAlignedRect();
        clearScratch(turned_, box.size());
        drawTurnedBilinear(upright, pixels, local, turned_, box.topLeft(), box, TurnedDraw::Replace);
        painter_.drawImage(box.topLeft(), turned_, QRect(QPoint(), box.size()));
    } else {
        painter_.setTransform(local * painter_.transform());
        painter_.drawImage(QPointF(), upright, source);
    }
    painter_.restore();
    return true;
}

} // namespace formloom
