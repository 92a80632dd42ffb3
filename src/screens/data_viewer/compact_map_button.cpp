/*
 * Paints a small rounded button over the map and runs an action on each click. Its icon is a Glyph
 * callback drawn in 70 % white inside a centred box; the two static painters are such glyphs,
 * drawn on a 24-unit grid scaled to whatever box they are given.
 */
#include "screens/data_viewer/compact_map_button.h"

#include "screens/data_viewer/data_viewer_colors.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom {

using namespace data_viewer_colors;

CompactMapButton::CompactMapButton(const QString& label, Glyph glyph, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), glyph_(std::move(glyph))
{
    setFixedSize(kSize, kSize);
    setToolTip(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The action is moved into the lambda and called on every click without a check, so it must be
    // callable.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void CompactMapButton::setLabel(const QString& label, Glyph glyph)
{
    setToolTip(label);
    setAccessibleName(label);
    glyph_ = std::move(glyph);
    update();
}

void CompactMapButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor background = kWindow;
    // The window colour at 88 % alpha lets the map show faintly through the button.
    background.setAlphaF(0.88f);
    painter.setBrush(background);
    painter.setPen(QPen(kBorder, 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    QRectF icon(0, 0, kIconSize, kIconSize);
    // Centring the 19-pixel box in the 38-pixel button gives a box from 9.5 to 28.5 on each axis.
    icon.moveCenter(QRectF(rect()).center());
    // Without a glyph only the card is drawn.
    if (glyph_)
        glyph_(painter, icon, white(0.70));
}

void CompactMapButton::paintCrop(QPainter& painter, const QRectF& box, const QColor& color)
{
    // One unit is a 24th of the box width: in a 19-pixel box u ≈ 0.79, so the pen is about 1.6
    // pixels wide.
    const double u = box.width() / 24.0;
    auto at = [&](double x, double y) { return QPointF(box.left() + x * u, box.top() + y * u); };
    QPainterPath path;
    path.moveTo(at(7, 2));
    path.lineTo(at(7, 17));
    path.lineTo(at(22, 17));
    path.moveTo(at(2, 7));
    path.lineTo(at(17, 7));
    path.lineTo(at(17, 22));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.drawPath(path);
}

void CompactMapButton::paintArrow(QPainter& painter, const QRectF& box, const QColor& color, bool up)
{
    const double u = box.width() / 24.0;
    // With up set each y becomes 24 − y, mirroring the arrow so its point at 19.5 moves to 4.5.
    auto at = [&](double x, double y) { return QPointF(box.left() + x * u, box.top() + (up ? 24 - y : y) * u); };
    QPainterPath path;
    path.moveTo(at(12, 4));
    path.lineTo(at(12, 19));
    path.moveTo(at(5, 12.5));
    path.lineTo(at(12, 19.5));
    path.lineTo(at(19, 12.5));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, 2 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(path);
}

} // namespace formloom
