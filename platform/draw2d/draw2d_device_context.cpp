#include "platform/draw2d/draw2d_device_context.h"

#include <QPainterPathStroker>

#include <cmath>

namespace formloom::platform {

namespace {

QPen strokePen(const QColor& color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(5.0); // five widths: ten half-widths
    return pen;
}

} // namespace

void Draw2DDeviceContext::setTarget(QImage* target, int top)
{
    target_ = target;
    top_ = top;
}

void Draw2DDeviceContext::beginDraw()
{
    painter_.emplace(target_);
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    pathGeometry_ = nullptr;
    transform_ = QTransform();
}

void Draw2DDeviceContext::clear(const QColor& color)
{
    painter_->save();
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(0, 0, target_->width(), target_->height()), color);
    painter_->restore();
}

QPointF Draw2DDeviceContext::toBand(QPointF user) const
{
    const QPointF frame = transform_.map(user);
    return {frame.x(), frame.y() - top_};
}

double Draw2DDeviceContext::scaleOf(double userLength) const
{
    // The renderer's transforms scale both axes alike (a flip at most).
    return userLength * std::sqrt(std::abs(transform_.determinant()));
}

const QPainterPath& Draw2DDeviceContext::bandPath(const Draw2DPathGeometry& geometry)
{
    // A polygon is filled and then stroked, maybe twice: map its points once.
    if (pathGeometry_ == &geometry)
        return path_;
    pathGeometry_ = &geometry;
    path_.clear();
    path_.setFillRule(geometry.fillMode() == Draw2DFillMode::Alternate ? Qt::OddEvenFill : Qt::WindingFill);
    for (const Draw2DPathGeometry::Figure& figure : geometry.figures()) {
        const std::span<const QPointF> points = geometry.pointsOf(figure);
        path_.moveTo(toBand(points.front()));
        for (std::size_t i = 1; i < points.size(); ++i)
            path_.lineTo(toBand(points[i]));
        if (figure.closed)
            path_.closeSubpath();
    }
    return path_;
}

void Draw2DDeviceContext::fillGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush)
{
    if (geometry.isEmpty())
        return;
    painter_->fillPath(bandPath(geometry), brush.color);
}

void Draw2DDeviceContext::strokeBandPath(const QPainterPath& path, const QColor& color, double width)
{
    const QRectF bounds = path.controlPointRect();
    const double firstRow = bounds.top() + top_ - width - 2.0;
    const double lastRow = bounds.bottom() + top_ + width + 2.0;
    const bool withinOneStrip = std::floor(firstRow / kBandRowMultiple) == std::floor(lastRow / kBandRowMultiple);
    if (width > 1.0 || withinOneStrip) {
        painter_->strokePath(path, strokePen(color, width));
        return;
    }
    QPainterPathStroker stroker(strokePen(color, width));
    painter_->fillPath(stroker.createStroke(path), color);
}

void Draw2DDeviceContext::drawGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush,
                                       double width)
{
    if (geometry.isEmpty())
        return;
    strokeBandPath(bandPath(geometry), brush.color, scaleOf(width));
}

void Draw2DDeviceContext::fillCircle(QPointF center, double radius, const Draw2DSolidBrush& brush)
{
    const double r = scaleOf(radius);
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(brush.color);
    painter_->drawEllipse(toBand(center), r, r);
}

void Draw2DDeviceContext::drawCircle(QPointF center, double radius, const Draw2DSolidBrush& brush, double width)
{
    const double r = scaleOf(radius);
    pathGeometry_ = nullptr;
    path_.clear();
    path_.setFillRule(Qt::WindingFill);
    path_.addEllipse(toBand(center), r, r);
    strokeBandPath(path_, brush.color, scaleOf(width));
}

void Draw2DDeviceContext::drawBitmap(const Draw2DBitmap& bitmap, double opacity)
{
    painter_->save();
    painter_->setOpacity(opacity);
    painter_->setTransform(transform_ * QTransform::fromTranslate(0, -top_));
    painter_->drawImage(QPointF(0, 0), bitmap.image);
    painter_->restore();
}

Draw2DEndResult Draw2DDeviceContext::endDraw()
{
    painter_.reset();
    return device_.takeTargetLoss() ? Draw2DEndResult::RecreateTarget : Draw2DEndResult::Ok;
}

} // namespace formloom::platform
