#include "screens/data_viewer/painter_map_canvas.h"

#include "screens/data_viewer/nearest_scaled_image.h"

namespace formloom {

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

} // namespace formloom
