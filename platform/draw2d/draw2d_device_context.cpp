/*
 * Draws into one band of a frame, rasterising paths and circles itself and leaving clears and
 * bitmaps to QPainter. setTarget must come first, then beginDraw, the drawing calls, and endDraw.
 * Geometry points are mapped to frame pixels once and cached by geometry address, so a fill
 * followed by strokes of the same geometry reuses them until the transform or the drawing changes.
 * The rasteriser gets the target's rows and `top`, and each fill or stroke call gathers polygons
 * and then composites them in one fill.
 */
#include "platform/draw2d/draw2d_device_context.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace formloom::platform {

namespace {

// How far a mitre may reach from its vertex, in stroke widths.
constexpr double kMiterLimit = 5.0;


} // namespace

void Draw2DDeviceContext::setTarget(QImage* target, int top)
{
    target_ = target;
    top_ = top;
    // The rasteriser writes to the image's pixel memory through this pointer, so the image must
    // keep that memory until drawing ends.
    rasterizer_.setTarget(target->bits(), target->width(), target->height(), target->bytesPerLine(), top);
}

void Draw2DDeviceContext::beginDraw()
{
    painter_.emplace(target_);
    painter_->setRenderHint(QPainter::Antialiasing, true);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The cache is keyed only by address, so it is dropped at every new drawing.
    mappedGeometry_ = nullptr;
    transform_ = QTransform();
}

void Draw2DDeviceContext::clear(const QColor& color)
{
    painter_->save();
    // Source mode replaces pixels, alpha included, instead of blending the colour over them.
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->fillRect(QRect(0, 0, target_->width(), target_->height()), color);
    painter_->restore();
}

double Draw2DDeviceContext::scaleOf(double userLength) const
{
    // The renderer's transforms scale both axes alike (a flip at most).
    return userLength * std::sqrt(std::abs(transform_.determinant()));
}

void Draw2DDeviceContext::mapGeometry(const Draw2DPathGeometry& geometry)
{
    if (mappedGeometry_ == &geometry)
        return;
    mappedGeometry_ = &geometry;
    mapped_.clear();
    mappedFigures_.clear();
    // TxScale covers identity, translation and scale, for which the inline multiply-add equals
    // transform_.map and avoids a general map per point.
    const bool scaleOnly = transform_.type() <= QTransform::TxScale;
    const double m11 = transform_.m11();
    const double m22 = transform_.m22();
    const double dx = transform_.dx();
    const double dy = transform_.dy();
    for (const Draw2DPathGeometry::Figure& figure : geometry.figures()) {
        const std::span<const QPointF> points = geometry.pointsOf(figure);
        const std::size_t first = mapped_.size();
        for (const QPointF& user : points)
            mapped_.push_back(scaleOnly ? QPointF(m11 * user.x() + dx, m22 * user.y() + dy) : transform_.map(user));
        // Each figure records where its points start in mapped_ and how many it has, so the
        // figures can share one buffer.
        mappedFigures_.push_back({first, mapped_.size() - first, figure.closed});
    }
}

void Draw2DDeviceContext::fillGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush)
{
    if (geometry.isEmpty())
        return;
    mapGeometry(geometry);
    const std::span<const QPointF> points(mapped_);
    for (const MappedFigure& figure : mappedFigures_)
        rasterizer_.addPolygon(points.subspan(figure.firstPoint, figure.pointCount));
    // Alternate fill mode maps to even-odd, and any other mode to non-zero winding.
    const bool evenOdd = geometry.fillMode() == Draw2DFillMode::Alternate;
    // The rasteriser takes a premultiplied colour, matching the target's premultiplied format.
    rasterizer_.fill(evenOdd ? Draw2DFillRule::EvenOdd : Draw2DFillRule::NonZero, qPremultiply(brush.color.rgba()));
}

void Draw2DDeviceContext::drawGeometry(const Draw2DPathGeometry& geometry, const Draw2DSolidBrush& brush,
                                       double width)
{
    if (geometry.isEmpty())
        return;
    mapGeometry(geometry);
    const double frameWidth = scaleOf(width);
    const std::span<const QPointF> points(mapped_);
    const QRgb color = qPremultiply(brush.color.rgba());
    // A pixel or less across, a stroke is drawn as a hairline, as a one-pixel pen would.
    if (frameWidth <= 1.0) {
        for (const MappedFigure& figure : mappedFigures_)
            rasterizer_.drawHairline(points.subspan(figure.firstPoint, figure.pointCount), figure.closed, frameWidth,
                                     color);
        return;
    }
    for (const MappedFigure& figure : mappedFigures_)
        rasterizer_.addStroke(points.subspan(figure.firstPoint, figure.pointCount), figure.closed, frameWidth,
                              kMiterLimit);
    // Stroke outlines of all figures are filled together with non-zero winding, so overlapping
    // parts are covered once.
    rasterizer_.fill(Draw2DFillRule::NonZero, color);
}

const std::vector<QPointF>& Draw2DDeviceContext::circleOf(QPointF center, double radius)
{
    // About a pixel per side, at least eight sides; a polygon of the circle's own area.
    const int sides = static_cast<int>(std::clamp(std::ceil(2.0 * M_PI * radius), 8.0, 512.0));
    if (sides != static_cast<int>(unitCircle_.size())) {
        unitCircle_.clear();
        // A regular n-gon with corners at radius r has area (n / 2) r² sin(2π / n); this factor
        // scales it to πr². Example: for 8 sides, sin(π/4) = 0.7071 and the factor is sqrt(6.283 /
        // 5.657) = 1.054.
        const double scale = std::sqrt(2.0 * M_PI / (sides * std::sin(2.0 * M_PI / sides)));
        for (int i = 0; i < sides; ++i) {
            const double angle = 2.0 * M_PI * i / sides;
            unitCircle_.emplace_back(std::cos(angle) * scale, std::sin(angle) * scale);
        }
    }
    circle_.clear();
    // Only the centre goes through the transform; the offsets are already in frame pixels, so a
    // flip or rotation leaves the polygon itself unchanged.
    const QPointF frame = transform_.map(center);
    for (const QPointF& unit : unitCircle_)
        circle_.push_back(frame + unit * radius);
    return circle_;
}

void Draw2DDeviceContext::fillCircle(QPointF center, double radius, const Draw2DSolidBrush& brush)
{
    // The radius is scaled to frame pixels before circleOf, which expects pixels.
    rasterizer_.addPolygon(circleOf(center, scaleOf(radius)));
    rasterizer_.fill(Draw2DFillRule::NonZero, qPremultiply(brush.color.rgba()));
}

void Draw2DDeviceContext::drawCircle(QPointF center, double radius, const Draw2DSolidBrush& brush, double width)
{
    const std::vector<QPointF>& circle = circleOf(center, scaleOf(radius));
    const double frameWidth = scaleOf(width);
    const QRgb color = qPremultiply(brush.color.rgba());
    if (frameWidth <= 1.0) {
        rasterizer_.drawHairline(circle, true, frameWidth, color);
        return;
    }
    rasterizer_.addStroke(circle, true, frameWidth, kMiterLimit);
    rasterizer_.fill(Draw2DFillRule::NonZero, color);
}

void Draw2DDeviceContext::drawBitmap(const Draw2DBitmap& bitmap, double opacity)
{
    painter_->save();
    painter_->setOpacity(opacity);
    // The user-to-frame transform is followed by a shift of -top rows, so the bitmap lands in band
    // pixels.
    painter_->setTransform(transform_ * QTransform::fromTranslate(0, -top_));
    painter_->drawImage(QPointF(0, 0), bitmap.image);
    painter_->restore();
}

Draw2DEndResult Draw2DDeviceContext::endDraw()
{
    // Destroying the painter ends its session on the target before the loss flag is taken.
    painter_.reset();
    // takeTargetLoss clears the flag, so only one context reports RecreateTarget per
    // loseTargetOnNextEnd call.
    return device_.takeTargetLoss() ? Draw2DEndResult::RecreateTarget : Draw2DEndResult::Ok;
}

} // namespace formloom::platform
