/*
 * Builds the regular-style vector drawing of each icon on a 24-unit grid. `regularIconDrawing`
 * first asks `piecesOf`, which chains separate stroked and filled pieces onto an `IconDrawing`.
 * Only when that gives nothing does it ask `shapeOf`, which collects a whole icon into one outline
 * path and one filled path of an `IconShape`, and then turns these into a drawing. An icon known
 * to neither switch yields `std::nullopt`. The helpers `plusSign`, `rounded` and `pin` supply
 * shapes that several icons share.
 */
#include "widgets/icon_styles.h"

#include <QFontMetricsF>

#include <cmath>
#include <numbers>

namespace formloom {

namespace {

// The path of each outline on the 24-unit grid, and whatever it fills.
struct IconShape {
    // Painted as an outline; left empty for icons made only of solid areas, and then never handed
    // to the drawing.
    QPainterPath stroke;
    // Painted solid; empty for icons drawn only as outlines.
    QPainterPath fill;
};

// Adds two open strokes crossing at `centre`, each arm reaching `half` past it. With centre (12,
// 12) and half 7, the bars run from 5 to 19 in each direction.
void plusSign(QPainterPath& path, QPointF centre, double half)
{
    // Each arm begins with `moveTo`, so the cross starts fresh subpaths and is never joined to
    // whatever the path already held.
    path.moveTo(centre.x() - half, centre.y());
    path.lineTo(centre.x() + half, centre.y());
    path.moveTo(centre.x(), centre.y() - half);
    path.lineTo(centre.x(), centre.y() + half);
}

// A filled rectangle, its corners rounded by `radius`.
QPainterPath rounded(double x, double y, double w, double h, double radius = 1)
{
    // The default radius of 1 softens corners slightly; callers pass 0 for square corners, as the
    // text-field glyph does.
    return roundedRectPath(QRectF(x, y, w, h), radius);
}

// The teardrop of a map pin, its head centred at (12, 9.5).
QPainterPath pin()
{
    // The head spans x 5 to 19 and y 2.5 to 16.5, a circle of radius 7 centred at (12, 9.5).
    const QRectF head(5, 2.5, 14, 14);
    QPainterPath path;
    // Qt angles run counter-clockwise from three o'clock, so -35° sits below right. Sweeping 250°
    // ends at 215°, below left. The 110° left open at the bottom becomes two straight sides
    // meeting at the tip (12, 22).
    path.arcMoveTo(head, -35);
    path.arcTo(head, -35, 250);
    path.lineTo(12, 22);
    path.closeSubpath();
    return path;
}

// The icons whose regular drawing is one outline and one filled area.
std::optional<IconShape> shapeOf(Icon icon)
{
    IconShape s;
    QPainterPath& p = s.stroke;
    switch (icon) {
    case Icon::home:
        addPolyline(p, {{3, 11.5}, {12, 3.5}, {21, 11.5}});
        addPolyline(p, {{5.5, 9.5}, {5.5, 20.5}, {18.5, 20.5}, {18.5, 9.5}});
        addPolyline(p, {{10, 20.5}, {10, 14.5}, {14, 14.5}, {14, 20.5}});
        break;
    case Icon::phone:
        p.addRoundedRect(QRectF(6.5, 2.5, 11, 19), 2, 2);
        addPolyline(p, {{10.5, 18.5}, {13.5, 18.5}});
        break;
    case Icon::map:
        addPolyline(p, {{3, 6}, {9, 3.5}, {15, 6}, {21, 3.5}, {21, 18}, {15, 20.5}, {9, 18}, {3, 20.5}}, true);
        addPolyline(p, {{9, 3.5}, {9, 18}});
        addPolyline(p, {{15, 6}, {15, 20.5}});
        break;
    case Icon::checkMark:
        addPolyline(p, {{4.5, 12.5}, {9.5, 17.5}, {19.5, 7}});
        break;
    case Icon::chevronRight:
        addPolyline(p, {{9, 5.5}, {15.5, 12}, {9, 18.5}});
        break;
    case Icon::chevronDown:
        addPolyline(p, {{5.5, 9}, {12, 15.5}, {18.5, 9}});
        break;
    case Icon::newDocument:
        addPolyline(p, {{14, 2.5}, {5.5, 2.5}, {5.5, 21.5}, {18.5, 21.5}, {18.5, 7}, {14, 2.5}, {14, 7}, {18.5, 7}});
        plusSign(p, {12, 14.5}, 3.2);
        break;
    case Icon::openFolder:
        addPolyline(p, {{3, 19.5}, {3, 4.5}, {9, 4.5}, {11, 6.5}, {19, 6.5}, {19, 10}});
        addPolyline(p, {{3, 19.5}, {6.5, 10}, {22, 10}, {18.5, 19.5}}, true);
        break;
    case Icon::save:
        addPolyline(p, {{3.5, 3.5}, {16.5, 3.5}, {20.5, 7.5}, {20.5, 20.5}, {3.5, 20.5}}, true);
        addPolyline(p, {{7.5, 3.5}, {7.5, 8.5}, {15, 8.5}, {15, 3.5}});
        p.addEllipse(QPointF(12, 15), 2.6, 2.6);
        break;
    case Icon::addLocation: {
        // A pin: a circle whose lower sides run into a point.
        p.moveTo(12, 21.5);
        p.cubicTo(12, 21.5, 5, 14.5, 5, 9.5);
        // A negative sweep runs clockwise on screen, so the arc goes from the circle's left point
        // over the top to (19, 9.5), where the second curve picks up.
        p.arcTo(QRectF(5, 2.5, 14, 14), 180, -180);
        p.cubicTo(19, 14.5, 12, 21.5, 12, 21.5);
        plusSign(p, {12, 9.5}, 3);
        break;
    }
    case Icon::addBox:
        p.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 2.5, 2.5);
        plusSign(p, {12, 12}, 4);
        break;
    case Icon::upload:
        addPolyline(p, {{12, 15.5}, {12, 3.5}});
        addPolyline(p, {{7, 8.5}, {12, 3.5}, {17, 8.5}});
        addPolyline(p, {{4, 14.5}, {4, 20.5}, {20, 20.5}, {20, 14.5}});
        break;
    case Icon::warning:
        addPolyline(p, {{12, 3}, {22, 20.5}, {2, 20.5}}, true);
        addPolyline(p, {{12, 9.5}, {12, 14}});
        // The dot under the exclamation bar is the only solid part of the warning sign.
        s.fill.addEllipse(QPointF(12, 17.3), 1.3, 1.3);
        break;
    case Icon::plus:
        plusSign(p, {12, 12}, 7);
        break;
    case Icon::dragHandle:
        // Six dots in two columns of three.
        for (const double x : {9.0, 15.0})
            for (const double y : {6.0, 12.0, 18.0})
                s.fill.addEllipse(QPointF(x, y), 1.8, 1.8);
        break;
    case Icon::trash:
        addPolyline(p, {{4, 6.5}, {20, 6.5}});
        addPolyline(p, {{9, 6.5}, {9, 3.5}, {15, 3.5}, {15, 6.5}});
        addPolyline(p, {{6, 6.5}, {7, 20.5}, {17, 20.5}, {18, 6.5}});
        addPolyline(p, {{10, 10.5}, {10, 16.5}});
        addPolyline(p, {{14, 10.5}, {14, 16.5}});
        break;
    case Icon::close:
        addPolyline(p, {{6, 6}, {18, 18}});
        addPolyline(p, {{18, 6}, {6, 18}});
        break;
    case Icon::dragLines:
        addPolyline(p, {{4.5, 9}, {19.5, 9}});
        addPolyline(p, {{4.5, 15}, {19.5, 15}});
        break;
    case Icon::signal:
        // Three bars of heights 5, 10 and 16 whose bottoms all sit at y 20. The union merges them
        // into a single fill path.
        s.fill = rounded(4, 15, 3.6, 5).united(rounded(10.2, 10, 3.6, 10)).united(rounded(16.4, 4, 3.6, 16));
        break;
    case Icon::locationFix:
        p.addEllipse(QPointF(12, 12), 7, 7);
        addPolyline(p, {{12, 1.5}, {12, 5}});
        addPolyline(p, {{12, 19}, {12, 22.5}});
        addPolyline(p, {{1.5, 12}, {5, 12}});
        addPolyline(p, {{19, 12}, {22.5, 12}});
        s.fill.addEllipse(QPointF(12, 12), 3, 3);
        break;
    case Icon::battery:
        // The terminal cap spans y 2 to 5 and the body starts at 4.5, so the two overlap and the
        // union forms one outline.
        s.fill = rounded(7, 4.5, 10, 17.5, 1.5).united(rounded(10, 2, 4, 3, 0.8));
        break;
    case Icon::pentagon: {
        QPolygonF corners;
        for (int k = 0; k < 5; ++k) {
            // Angle k = 0 is -90°, the top corner at (12, 3.8); each step turns 72° clockwise on
            // screen. The bottom corners land at y ≈ 12.8 + 9·sin 54° ≈ 20.1, so the shape spans
            // about 3.8 to 20.1. Centring on 12.8 rather than 12 therefore balances it vertically.
            const double angle = (-90.0 + 72.0 * k) * std::numbers::pi / 180.0;
            corners << QPointF(12 + 9 * std::cos(angle), 12.8 + 9 * std::sin(angle));
        }
        // `addPolygon` leaves the outline open between its last and first corner; `closeSubpath`
        // draws that fifth side.
        p.addPolygon(corners);
        p.closeSubpath();
        break;
    }
    case Icon::polyline:
        addPolyline(p, {{3.5, 18.5}, {9, 9}, {15, 14.5}, {20.5, 5}});
        // A dot sits on each bend, at the same four points as the line.
        for (const QPointF& bend : {QPointF(3.5, 18.5), QPointF(9, 9), QPointF(15, 14.5), QPointF(20.5, 5)})
            s.fill.addEllipse(bend, 2, 2);
        break;
    case Icon::mapPin: {
        QPainterPath hole;
        hole.addEllipse(QPointF(12, 9.5), 2.6, 2.6);
        // Subtracting the circle punches the hole right through the solid pin, so whatever is
        // behind shows through it.
        s.fill = pin().subtracted(hole);
        break;
    }
    case Icon::moreVertical:
        for (const double y : {5.0, 12.0, 19.0})
            s.fill.addEllipse(QPointF(12, y), 2, 2);
        break;
    case Icon::textFields:
        // A large T (bar across the top, stem from 7 to 10) beside a smaller T at y 10.5. Radius 0
        // keeps every corner square so the letters read crisply.
        s.fill = rounded(2.5, 4, 12, 3, 0)
                     .united(rounded(7, 4, 3, 16, 0))
                     .united(rounded(13.5, 10.5, 8, 2.6, 0))
                     .united(rounded(16.2, 10.5, 2.6, 9.5, 0));
        break;
    case Icon::visibilityOff:
        p.moveTo(2, 12);
        p.quadTo(12, 2.5, 22, 12);
        p.quadTo(12, 21.5, 2, 12);
        p.addEllipse(QPointF(12, 12), 3, 3);
        addPolyline(p, {{4, 3.5}, {20, 20.5}});
        break;
    case Icon::lock: {
        // The shackle is an outline: up the left side to y 8, over the top of an 8-wide arc, and
        // down to y 11. It ends below the body's top edge at 10.5, so it meets the body without a
        // gap.
        p.moveTo(8, 11);
        p.lineTo(8, 8);
        p.arcTo(QRectF(8, 4, 8, 8), 180, -180);
        p.lineTo(16, 11);
        QPainterPath keyhole;
        keyhole.addEllipse(QPointF(12, 16), 1.8, 1.8);
        s.fill = rounded(5, 10.5, 14, 11, 2).subtracted(keyhole);
        break;
    }
    case Icon::number123: {
        QFont font;
        font.setPixelSize(10);
        font.setWeight(QFont::Bold);
        const QFontMetricsF metrics(font);
        const QString digits = QStringLiteral("123");
        // Horizontally, the text starts half its advance left of 12. The baseline sits at 12 +
        // (ascent − descent) / 2, which centres the ascent-to-descent span on y 12. For example,
        // ascent 9 and descent 2 give a baseline of 15.5, so the glyphs span 6.5 to 17.5.
        s.fill.addText(
            QPointF(12 - metrics.horizontalAdvance(digits) / 2, 12 + (metrics.ascent() - metrics.descent()) / 2), font,
            digits);
        break;
    }
    case Icon::numbers:
        addPolyline(p, {{10, 4}, {8, 20}});
        addPolyline(p, {{16, 4}, {14, 20}});
        addPolyline(p, {{5, 9}, {20, 9}});
        addPolyline(p, {{4, 15}, {19, 15}});
        break;
    case Icon::calendar:
        p.addRoundedRect(QRectF(3.5, 5, 17, 16), 2, 2);
        addPolyline(p, {{3.5, 10}, {20.5, 10}});
        addPolyline(p, {{8, 3}, {8, 6.5}});
        addPolyline(p, {{16, 3}, {16, 6.5}});
        // A solid square marks one day inside the outlined calendar.
        s.fill = rounded(13.5, 13, 4, 4, 0.8);
        break;
    case Icon::camera: {
        QPainterPath bump;
        addPolyline(bump, {{7.5, 7.5}, {9.5, 4}, {14.5, 4}, {16.5, 7.5}}, true);
        QPainterPath lens;
        lens.addEllipse(QPointF(12, 14), 4.6, 4.6);
        QPainterPath pupil;
        pupil.addEllipse(QPointF(12, 14), 2.8, 2.8);
        // The order matters. Subtracting the lens cuts a disc out of the body and bump; uniting
        // the smaller pupil afterwards puts its centre back, leaving a hollow ring between radii
        // 2.8 and 4.6.
        s.fill = rounded(2, 7, 20, 14, 2.5).united(bump).subtracted(lens).united(pupil);
        break;
    }
    case Icon::videoCamera: {
        QPainterPath lens;
        addPolyline(lens, {{16.5, 10}, {22, 6.5}, {22, 17.5}, {16.5, 14}}, true);
        s.fill = rounded(2, 6, 13.5, 12, 2.2).united(lens);
        break;
    }
    case Icon::arrowDropDown:
        // The triangle goes straight into the fill, so this icon gets no outline.
        addPolyline(s.fill, {{7, 10}, {17, 10}, {12, 15.5}}, true);
        break;
    case Icon::formLayout:
        s.fill = rounded(3, 3, 8, 8, 1.5).united(rounded(13, 3, 8, 8, 1.5)).united(rounded(3, 13, 8, 8, 1.5));
        // Three solid squares fill three quarters of the grid; the plus is centred at (17, 17),
        // the middle of the empty fourth square.
        plusSign(p, {17, 17}, 3.5);
        break;
    default:
        // Reaching this line tells `regularIconDrawing` that the icon has no regular drawing here.
        return std::nullopt;
    }
    return s;
}

// The icons whose pieces are painted one after the other.
std::optional<IconDrawing> piecesOf(Icon icon)
{
    IconDrawing d;
    switch (icon) {
    case Icon::reset: {
        const QRectF circle(5, 5, 14, 14);
        QPainterPath arc;
        arc.arcMoveTo(circle, 50);
        arc.arcTo(circle, 50, 290);
        // The arc spans 50° to 340°, leaving a 70° gap on the right side of the circle. The solid
        // corner at the top right forms the arrowhead.
        return d.stroke(arc).fill(polylinePath({{20.5, 3.5}, {20.5, 10.5}, {13.5, 10.5}}, true));
    }
    case Icon::arrowBack:
        return d.line({{19.5, 12}, {5, 12}}).line({{11, 5.5}, {4.5, 12}, {11, 18.5}});
    case Icon::blocked:
        return d.stroke(ellipsePath({12, 12}, 8.5, 8.5)).line({{6, 6}, {18, 18}});
    case Icon::desktop:
        return d.stroke(roundedRectPath(QRectF(3, 4, 18, 12), 1.5))
            .line({{12, 16}, {12, 20}})
            .line({{8, 20}, {16, 20}});
    case Icon::eye: {
        QPainterPath lid;
        lid.moveTo(2.5, 12);
        lid.quadTo(12, 1.5, 21.5, 12);
        lid.quadTo(12, 22.5, 2.5, 12);
        return d.stroke(lid).stroke(ellipsePath({12, 12}, 3, 3));
    }
    case Icon::fullscreen:
        return d.line({{4, 9}, {4, 4}, {9, 4}})
            .line({{15, 4}, {20, 4}, {20, 9}})
            .line({{20, 15}, {20, 20}, {15, 20}})
            .line({{9, 20}, {4, 20}, {4, 15}})
            .line({{4, 4}, {9.5, 9.5}})
            .line({{20, 4}, {14.5, 9.5}})
            .line({{20, 20}, {14.5, 14.5}})
            .line({{4, 20}, {9.5, 14.5}});
    case Icon::tune:
        return d.line({{3.5, 6}, {20.5, 6}})
            .line({{3.5, 12}, {20.5, 12}})
            .line({{3.5, 18}, {20.5, 18}})
            .fill(ellipsePath({8, 6}, 2.6, 2.6))
            .fill(ellipsePath({16, 12}, 2.6, 2.6))
            .fill(ellipsePath({10, 18}, 2.6, 2.6));
    case Icon::fileEdit:
        return d.line({{11, 21.5}, {4.5, 21.5}, {4.5, 2.5}, {13, 2.5}, {17.5, 7}, {17.5, 10}})
            .line({{13, 2.5}, {13, 7}, {17.5, 7}})
            .line({{13.5, 21}, {13.5, 18.5}, {19.5, 12.5}, {22, 15}, {16, 21}}, true);
    case Icon::share:
        return d.stroke(ellipsePath({18, 5.5}, 2.5, 2.5))
            .stroke(ellipsePath({6, 12}, 2.5, 2.5))
            .stroke(ellipsePath({18, 18.5}, 2.5, 2.5))
            .line({{8.2, 10.8}, {15.8, 6.7}})
            .line({{8.2, 13.2}, {15.8, 17.3}});
    case Icon::search:
        // The handle starts at (15.3, 15.3), about 6.8 units from the lens centre, just outside
        // its 6.5 radius.
        return d.stroke(ellipsePath({10.5, 10.5}, 6.5, 6.5)).line({{15.3, 15.3}, {20.5, 20.5}});
    case Icon::chevronLeft:
        return d.line({{15, 5.5}, {8.5, 12}, {15, 18.5}});
    case Icon::layers:
        return d.line({{12, 3}, {21.5, 8}, {12, 13}, {2.5, 8}}, true)
            .line({{2.5, 12}, {12, 17}, {21.5, 12}})
            .line({{2.5, 16}, {12, 21}, {21.5, 16}});
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<IconDrawing> regularIconDrawing(Icon icon)
{
    // Checked first, so an icon listed in both switches is drawn from its pieces.
    if (std::optional<IconDrawing> pieces = piecesOf(icon))
        return pieces;
    const std::optional<IconShape> shape = shapeOf(icon);
    if (!shape)
        return std::nullopt;
    IconDrawing d;
    // Empty parts are skipped, so an icon that only fills adds no stroke piece, and one that only
    // strokes adds no fill.
    if (!shape->stroke.isEmpty())
        d.stroke(shape->stroke);
    if (!shape->fill.isEmpty())
        d.fill(shape->fill);
    return d;
}

} // namespace formloom
