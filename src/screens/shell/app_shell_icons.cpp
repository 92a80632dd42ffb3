/*
 * Draws each ShellIcon as round-capped strokes on a 24-unit grid. paintShellIcon fits the largest
 * square centred in the target box, maps the grid onto it and sets a pen of the given colour with
 * no brush. It then hands the painter to one helper per icon, and each helper draws in grid units.
 * Two helpers switch to a filled brush for their dots. The painter is saved before and restored
 * after, so the caller's pen, brush and transform come back unchanged.
 */
#include "screens/shell/app_shell_icons.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace formloom {

namespace {

constexpr double kGrid = 24.0;
// Pen width in grid units, so it scales with the icon: in a 48-pixel square the scale is 2 and the
// stroke comes out 3.6 pixels wide.
constexpr double kStroke = 1.8;


// The roof is an open chevron and the body is three sides open at the top, so the walls meet the
// eaves without a line across the house; the door stands on the baseline at y 20.
void house(QPainter& p)
{
    QPainterPath roof;
    roof.moveTo(3, 11);
    roof.lineTo(12, 3.5);
    roof.lineTo(21, 11);
    p.drawPath(roof);
    QPainterPath body;
    body.moveTo(5.5, 9.5);
    body.lineTo(5.5, 20);
    body.lineTo(18.5, 20);
    body.lineTo(18.5, 9.5);
    p.drawPath(body);
    p.drawRect(QRectF(10, 14, 4, 6));
}

// The sheet's top-right corner is cut off: closeSubpath runs from (19.5, 9) back to (14, 3.5). The
// plus is centred at (12, 14), below the cut.
void notePlus(QPainter& p)
{
    QPainterPath sheet;
    sheet.moveTo(14, 3.5);
    sheet.lineTo(6, 3.5);
    sheet.quadTo(4.5, 3.5, 4.5, 5);
    sheet.lineTo(4.5, 19);
    sheet.quadTo(4.5, 20.5, 6, 20.5);
    sheet.lineTo(18, 20.5);
    sheet.quadTo(19.5, 20.5, 19.5, 19);
    sheet.lineTo(19.5, 9);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.drawLine(QPointF(14, 3.5), QPointF(19.5, 9));
    p.drawLine(QPointF(12, 11), QPointF(12, 17));
    p.drawLine(QPointF(9, 14), QPointF(15, 14));
}

// With open set, the back stops at y 10 with its bottom left open, and a slanted front face covers
// the rest. Otherwise the back returns along y 18.5 to its own start point, closing the outline.
void folderOutline(QPainter& p, bool open)
{
    QPainterPath back;
    back.moveTo(3, 18.5);
    back.lineTo(3, 6);
    back.quadTo(3, 5, 4, 5);
    back.lineTo(9, 5);
    back.lineTo(11, 7);
    back.lineTo(19, 7);
    back.quadTo(20, 7, 20, 8);
    back.lineTo(20, open ? 10 : 18.5);
    if (!open)
        back.lineTo(3, 18.5);
    p.drawPath(back);
    if (open) {
        QPainterPath front;
        front.moveTo(3, 18.5);
        front.lineTo(6, 10.5);
        front.lineTo(22, 10.5);
        front.lineTo(19, 18.5);
        front.closeSubpath();
        p.drawPath(front);
    }
}

// Three panels in a zigzag outline; the two vertical lines are the folds at x 9 and x 15.
void foldedMap(QPainter& p)
{
    QPainterPath outline;
    outline.moveTo(3, 6);
    outline.lineTo(9, 4);
    outline.lineTo(15, 6);
    outline.lineTo(21, 4);
    outline.lineTo(21, 18);
    outline.lineTo(15, 20);
    outline.lineTo(9, 18);
    outline.lineTo(3, 20);
    outline.closeSubpath();
    p.drawPath(outline);
    p.drawLine(QPointF(9, 4), QPointF(9, 18));
    p.drawLine(QPointF(15, 6), QPointF(15, 20));
}

void transform(QPainter& p)
{
    // Upper arrow to the right, lower arrow to the left.
    p.drawLine(QPointF(4, 8), QPointF(19, 8));
    // Each arrowhead is an open chevron whose tip is the end point of its shaft.
    QPainterPath upperHead;
    upperHead.moveTo(15.5, 4.5);
    upperHead.lineTo(19, 8);
    upperHead.lineTo(15.5, 11.5);
    p.drawPath(upperHead);
    p.drawLine(QPointF(20, 16), QPointF(5, 16));
    QPainterPath lowerHead;
    lowerHead.moveTo(8.5, 12.5);
    lowerHead.lineTo(5, 16);
    lowerHead.lineTo(8.5, 19.5);
    p.drawPath(lowerHead);
}

// The outline has 16 segments, each π/8 wide, alternating between radius 9 (teeth, even i) and
// radius 7 (gaps, odd i). For example, i = 0 spans −π/16 to π/16 at radius 9, centred on the +x
// axis. The line from one segment's end to the next segment's start forms a radial tooth side.
void gear(QPainter& p)
{
    QPainterPath teeth;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        const double a = (i - 0.5) * std::numbers::pi / kTeeth;
        const double b = (i + 0.5) * std::numbers::pi / kTeeth;
        const double r = i % 2 == 0 ? 9.0 : 7.0;
        const QPointF from(12 + r * std::cos(a), 12 + r * std::sin(a));
        const QPointF to(12 + r * std::cos(b), 12 + r * std::sin(b));
        // Only the first point starts the path; every later segment is joined to the previous one,
        // which draws the step between radii.
        if (i == 0)
            teeth.moveTo(from);
        else
            teeth.lineTo(from);
        teeth.lineTo(to);
    }
    // Closing joins the last gap (i = 15, radius 7) to the first tooth's start, which draws the
    // final tooth side.
    teeth.closeSubpath();
    p.drawPath(teeth);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

void clock(QPainter& p)
{
    // Ring of radius 8.5 around the grid centre; the hands go from the top to the centre and then
    // down to the right.
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    QPainterPath hands;
    hands.moveTo(12, 7);
    hands.lineTo(12, 12);
    hands.lineTo(15.5, 14);
    p.drawPath(hands);
}

// The sheet has a cut corner, the same idea as notePlus; the fold is a separate L-shaped path, and
// the two short lines stand for text.
void document(QPainter& p)
{
    QPainterPath sheet;
    sheet.moveTo(13.5, 3);
    sheet.lineTo(6.5, 3);
    sheet.quadTo(5, 3, 5, 4.5);
    sheet.lineTo(5, 19.5);
    sheet.quadTo(5, 21, 6.5, 21);
    sheet.lineTo(17.5, 21);
    sheet.quadTo(19, 21, 19, 19.5);
    sheet.lineTo(19, 8.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(13.5, 3);
    fold.lineTo(13.5, 8.5);
    fold.lineTo(19, 8.5);
    p.drawPath(fold);
    p.drawLine(QPointF(8.5, 13), QPointF(15.5, 13));
    p.drawLine(QPointF(8.5, 16.5), QPointF(15.5, 16.5));
}

// The dots are filled rather than stroked, so the pen is switched off and the brush takes the
// colour that was passed in. The dot centres are 6.5 units apart.
void moreVertical(QPainter& p, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const double y : {5.5, 12.0, 18.5})
        p.drawEllipse(QPointF(12, y), 1.9, 1.9);
}

void rocket(QPainter& p)
{
    QPainterPath body;
    body.moveTo(12, 2.5);
    body.cubicTo(16, 5.5, 16.5, 10, 15.5, 15);
    body.lineTo(8.5, 15);
    body.cubicTo(7.5, 10, 8, 5.5, 12, 2.5);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QPointF(12, 9), 1.6, 1.6);
    QPainterPath leftFin;
    leftFin.moveTo(8.6, 11.5);
    leftFin.lineTo(5.5, 14.5);
    leftFin.lineTo(5.5, 18);
    leftFin.lineTo(8.8, 15.5);
    p.drawPath(leftFin);
    QPainterPath rightFin;
    rightFin.moveTo(15.4, 11.5);
    rightFin.lineTo(18.5, 14.5);
    rightFin.lineTo(18.5, 18);
    rightFin.lineTo(15.2, 15.5);
    p.drawPath(rightFin);
    QPainterPath flame;
    flame.moveTo(10.5, 17.5);
    flame.lineTo(12, 21.5);
    flame.lineTo(13.5, 17.5);
    p.drawPath(flame);
}

void openBook(QPainter& p)
{
    QPainterPath left;
    left.moveTo(12, 6.5);
    left.cubicTo(9.5, 5, 6, 4.5, 3, 5);
    left.lineTo(3, 18.5);
    left.cubicTo(6, 18, 9.5, 18.5, 12, 20);
    p.drawPath(left);
    QPainterPath right;
    right.moveTo(12, 6.5);
    right.cubicTo(14.5, 5, 18, 4.5, 21, 5);
    right.lineTo(21, 18.5);
    right.cubicTo(18, 18, 14.5, 18.5, 12, 20);
    p.drawPath(right);
    p.drawLine(QPointF(12, 6.5), QPointF(12, 20));
}

// The ring and the stem are stroked before the pen is turned off. Reversing that order would leave
// only the filled dot.
void info(QPainter& p, const QColor& color)
{
    p.drawEllipse(QPointF(12, 12), 8.5, 8.5);
    p.drawLine(QPointF(12, 11), QPointF(12, 16.5));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QPointF(12, 7.8), 1.2, 1.2);
}

void openInNew(QPainter& p)
{
    // The box is left open between (11, 5) and (19, 13), the corner the arrow leaves through.
    QPainterPath box;
    box.moveTo(11, 5);
    box.lineTo(6, 5);
    box.quadTo(5, 5, 5, 6);
    box.lineTo(5, 18);
    box.quadTo(5, 19, 6, 19);
    box.lineTo(18, 19);
    box.quadTo(19, 19, 19, 18);
    box.lineTo(19, 13);
    p.drawPath(box);
    p.drawLine(QPointF(11, 13), QPointF(19.5, 4.5));
    QPainterPath head;
    head.moveTo(14, 4.5);
    head.lineTo(19.5, 4.5);
    head.lineTo(19.5, 10);
    p.drawPath(head);
}

void plus(QPainter& p)
{
    p.drawLine(QPointF(12, 5), QPointF(12, 19));
    p.drawLine(QPointF(5, 12), QPointF(19, 12));
}

} // namespace

void paintShellIcon(QPainter& painter, ShellIcon icon, const QRectF& box, const QColor& color)
{
    // Uses the shorter side, so the icon stays square. An empty or inverted box draws nothing, and
    // it returns before save, so there is no unbalanced restore.
    const double side = std::min(box.width(), box.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Translating before scaling keeps the offset in the caller's units. For example, a 40×24 box
    // at the origin gives side 24, centre (20, 12) and an offset of (8, 0).
    painter.translate(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    painter.scale(side / kGrid, side / kGrid);
    painter.setPen(QPen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // The switch has no default, so an enum value not listed here draws nothing.
    switch (icon) {
    case ShellIcon::home: house(painter); break;
    case ShellIcon::newTemplate: notePlus(painter); break;
    case ShellIcon::openFolder: folderOutline(painter, true); break;
    case ShellIcon::foldedMap: foldedMap(painter); break;
    case ShellIcon::transform: transform(painter); break;
    case ShellIcon::settings: gear(painter); break;
    case ShellIcon::clock: clock(painter); break;
    case ShellIcon::document: document(painter); break;
    case ShellIcon::moreVertical: moreVertical(painter, color); break;
    case ShellIcon::rocket: rocket(painter); break;
    case ShellIcon::openBook: openBook(painter); break;
    case ShellIcon::info: info(painter, color); break;
    case ShellIcon::openInNew: openInNew(painter); break;
    case ShellIcon::plus: plus(painter); break;
    case ShellIcon::folder: folderOutline(painter, false); break;
    }
    painter.restore();
}

} // namespace formloom
