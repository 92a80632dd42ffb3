/*
 * Implements map drawing on a QPainter. Each call first sets its own pen or brush and antialiasing
 * through usePen or useBrush, because painter state carries over between calls. Shapes with
 * several contours go through pathOf, which splits a flat point list at cumulative contour ends.
 * Single contours go straight to polygon or polyline calls. Labels are placed by a transform, so
 * glyph runs and halo paths laid out at the origin land centred and turned.
 */
#include "screens/data_viewer/painter_map_canvas.h"

#include "screens/data_viewer/map_label_text.h"

namespace formloom {

void PainterMapCanvas::usePen(const MapStroke& stroke)
{
    painter_.setRenderHint(QPainter::Antialiasing, stroke.antialias);
    painter_.setPen(QPen(QBrush(stroke.color), stroke.width, Qt::SolidLine, stroke.cap, stroke.join));
    // With no brush, closed strokes are outlined without being filled.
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
    // contourEnds are cumulative: ends {3, 7} make contours from points 0 to 2 and 3 to 6. An end
    // not past the previous one yields no contour, and winding fill matches the single-contour
    // polygon calls.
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
        // A single contour needs at least two points to give a line.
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
    // Images are placed without antialiasing; `smooth` alone chooses filtered scaling.
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter_.drawImage(target, image);
}

void PainterMapCanvas::drawLabel(const MapLabelText& label, QPointF centre, double angleRadians,
                                 const QColor& textColor, const QColor& haloColor)
{
    const QSizeF size = label.size();
    painter_.save();
    // Starting from the painter's current transform lets labels follow any transform already set
    // on it.
    QTransform placement = painter_.transform();
    placement.translate(centre.x(), centre.y());
    // An unturned label keeps a plain translation, which draws glyphs from the glyph cache.
    if (angleRadians != 0.0)
        placement.rotateRadians(angleRadians);
    // Shifting by half the box after the rotation makes the label turn about its centre: a 40 by
    // 10 label at (100, 50) gets its top-left at (80, 45) when unturned.
    placement.translate(-size.width() / 2.0, -size.height() / 2.0);
    painter_.setTransform(placement);
    painter_.setRenderHint(QPainter::Antialiasing, true);
    const QPainterPath& halo = label.haloOutline();
    // The halo is filled before the glyphs, so the text draws over it.
    if (!halo.isEmpty())
        painter_.fillPath(halo, haloColor);
    // Glyph runs take their colour from the pen.
    painter_.setPen(textColor);
    for (const QGlyphRun& run : label.glyphs())
        painter_.drawGlyphRun(QPointF(0.0, 0.0), run);
    painter_.restore();
}

} // namespace formloom
