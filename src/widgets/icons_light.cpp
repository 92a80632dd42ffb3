/*
 * Gives the light style's drawings: outlines 1.8 units wide with softened corners, built from path
 * helpers for sheets, folders, book pages, a gear, a rocket and an open box. Open helper paths are
 * stroked, so their ends take the pen's round caps; icons with no case here give nothing.
 */
#include "widgets/icon_styles.h"

#include <cmath>
#include <numbers>

namespace formloom {

namespace {

constexpr double kLightStroke = 1.8;
// How far each softened corner of a sheet reaches along both of its edges.
constexpr double kCorner = 1.5;

// A sheet of paper in `r` with softened corners, its top right corner folded from `foldX`
// on the top edge to `foldY` on the right edge.
QPainterPath sheet(const QRectF& r, double foldX, double foldY)
{
    QPainterPath path;
    // The outline starts at the fold on the top edge and runs anticlockwise round the sheet;
    // closing it draws the fold's diagonal from the right edge back to the start.
    path.moveTo(foldX, r.top());
    path.lineTo(r.left() + kCorner, r.top());
    path.quadTo(r.left(), r.top(), r.left(), r.top() + kCorner);
    path.lineTo(r.left(), r.bottom() - kCorner);
    path.quadTo(r.left(), r.bottom(), r.left() + kCorner, r.bottom());
    path.lineTo(r.right() - kCorner, r.bottom());
    path.quadTo(r.right(), r.bottom(), r.right(), r.bottom() - kCorner);
    path.lineTo(r.right(), foldY);
    path.closeSubpath();
    return path;
}

// The back of a folder with its tab; an open folder's back stops where its front begins.
QPainterPath folderBack(bool open)
{
    QPainterPath back;
    back.moveTo(3, 18.5);
    back.lineTo(3, 6);
    back.quadTo(3, 5, 4, 5);
    back.lineTo(9, 5);
    back.lineTo(11, 7);
    back.lineTo(19, 7);
    back.quadTo(20, 7, 20, 8);
    // An open folder's back ends at y 10, just above the front's top edge at 10.5; a closed one
    // returns along the bottom.
    back.lineTo(20, open ? 10 : 18.5);
    if (!open)
        back.lineTo(3, 18.5);
    return back;
}

// One page of an open book, to the left (-1) or the right (1) of the spine.
QPainterPath bookPage(double side)
{
    QPainterPath page;
    page.moveTo(12, 6.5);
    // The top curves outward from y 6.5 at the spine to y 5 at the outer edge, 9 units away; the
    // bottom drops back from 18.5 to 20 at the spine.
    page.cubicTo(12 + side * 2.5, 5, 12 + side * 6, 4.5, 12 + side * 9, 5);
    page.lineTo(12 + side * 9, 18.5);
    page.cubicTo(12 + side * 6, 18, 12 + side * 2.5, 18.5, 12, 20);
    return page;
}

QPainterPath gearTeeth()
{
    constexpr int kTeeth = 8;
    QPainterPath teeth;
    for (int i = 0; i < kTeeth * 2; ++i) {
        // Sixteen steps of pi/8 alternate between radius 9 for a tooth and radius 7 for a gap, the
        // first centred on angle 0; each step's lineTo(from) draws the radial edge between the two
        // radii, giving 8 teeth.
        const double a = (i - 0.5) * std::numbers::pi / kTeeth;
        const double b = (i + 0.5) * std::numbers::pi / kTeeth;
        const double r = i % 2 == 0 ? 9.0 : 7.0;
        const QPointF from(12 + r * std::cos(a), 12 + r * std::sin(a));
        const QPointF to(12 + r * std::cos(b), 12 + r * std::sin(b));
        if (i == 0)
            teeth.moveTo(from);
        else
            teeth.lineTo(from);
        teeth.lineTo(to);
    }
    teeth.closeSubpath();
    return teeth;
}

QPainterPath rocketBody()
{
    QPainterPath body;
    body.moveTo(12, 2.5);
    // Both sides bulge out from the nose at (12, 2.5) down to a flat base at y 15 between x 8.5
    // and 15.5.
    body.cubicTo(16, 5.5, 16.5, 10, 15.5, 15);
    body.lineTo(8.5, 15);
    body.cubicTo(7.5, 10, 8, 5.5, 12, 2.5);
    body.closeSubpath();
    return body;
}

// The box of "open in new", open at its top right corner.
QPainterPath openBox()
{
    QPainterPath box;
    box.moveTo(11, 5);
    box.lineTo(6, 5);
    box.quadTo(5, 5, 5, 6);
    box.lineTo(5, 18);
    box.quadTo(5, 19, 6, 19);
    box.lineTo(18, 19);
    box.quadTo(19, 19, 19, 18);
    // The outline stops on the right side at y 13, leaving the top right corner open for the arrow
    // from (11, 13) to (19.5, 4.5).
    box.lineTo(19, 13);
    return box;
}

} // namespace

std::optional<IconDrawing> lightIconDrawing(Icon icon)
{
    IconDrawing d(kLightStroke);
    switch (icon) {
    case Icon::home:
        // A roof, walls open at the top, and a door drawn as a square-cornered rectangle because
        // its radius is 0.
        return d.line({{3, 11}, {12, 3.5}, {21, 11}})
            .line({{5.5, 9.5}, {5.5, 20}, {18.5, 20}, {18.5, 9.5}})
            .stroke(roundedRectPath(QRectF(10, 14, 4, 6), 0));
    case Icon::newDocument:
        return d.stroke(sheet(QRectF(QPointF(4.5, 3.5), QPointF(19.5, 20.5)), 14, 9))
            .line({{14, 3.5}, {19.5, 9}})
            .line({{12, 11}, {12, 17}})
            .line({{9, 14}, {15, 14}});
    case Icon::document:
        return d.stroke(sheet(QRectF(QPointF(5, 3), QPointF(19, 21)), 13.5, 8.5))
            .line({{13.5, 3}, {13.5, 8.5}, {19, 8.5}})
            .line({{8.5, 13}, {15.5, 13}})
            .line({{8.5, 16.5}, {15.5, 16.5}});
    case Icon::openFolder:
        return d.stroke(folderBack(true)).line({{3, 18.5}, {6, 10.5}, {22, 10.5}, {19, 18.5}}, true);
    case Icon::folder:
        return d.stroke(folderBack(false));
    case Icon::map:
        // The closed outline zigzags along the top and bottom; the two lines at x 9 and 15 mark
        // the folds.
        return d.line({{3, 6}, {9, 4}, {15, 6}, {21, 4}, {21, 18}, {15, 20}, {9, 18}, {3, 20}}, true)
            .line({{9, 4}, {9, 18}})
            .line({{15, 6}, {15, 20}});
    case Icon::convert:
        // The upper arrow to the right, the lower one to the left.
        return d.line({{4, 8}, {19, 8}})
            .line({{15.5, 4.5}, {19, 8}, {15.5, 11.5}})
            .line({{20, 16}, {5, 16}})
            .line({{8.5, 12.5}, {5, 16}, {8.5, 19.5}});
    case Icon::settings:
        return d.stroke(gearTeeth()).stroke(ellipsePath({12, 12}, 3, 3));
    case Icon::clock:
        return d.stroke(ellipsePath({12, 12}, 8.5, 8.5)).line({{12, 7}, {12, 12}, {15.5, 14}});
    case Icon::moreVertical:
        return d.fill(ellipsePath({12, 5.5}, 1.9, 1.9))
            .fill(ellipsePath({12, 12}, 1.9, 1.9))
            .fill(ellipsePath({12, 18.5}, 1.9, 1.9));
    case Icon::rocket:
        return d.stroke(rocketBody())
            .stroke(ellipsePath({12, 9}, 1.6, 1.6))
            .line({{8.6, 11.5}, {5.5, 14.5}, {5.5, 18}, {8.8, 15.5}})
            .line({{15.4, 11.5}, {18.5, 14.5}, {18.5, 18}, {15.2, 15.5}})
            .line({{10.5, 17.5}, {12, 21.5}, {13.5, 17.5}});
    case Icon::openBook:
        return d.stroke(bookPage(-1)).stroke(bookPage(1)).line({{12, 6.5}, {12, 20}});
    case Icon::info:
        return d.stroke(ellipsePath({12, 12}, 8.5, 8.5))
            .line({{12, 11}, {12, 16.5}})
            .fill(ellipsePath({12, 7.8}, 1.2, 1.2));
    case Icon::openInNew:
        return d.stroke(openBox()).line({{11, 13}, {19.5, 4.5}}).line({{14, 4.5}, {19.5, 4.5}, {19.5, 10}});
    case Icon::plus:
        return d.line({{12, 5}, {12, 19}}).line({{5, 12}, {19, 12}});
    case Icon::calendar:
        // The calendar is built in statements because its day squares come from a loop: a band
        // under the top edge, then three 2.2-unit squares at x 7, 11 and 15.
        d.stroke(roundedRectPath(QRectF(3.5, 5, 17, 15.5), 2)).line({{8, 3}, {8, 6.5}}).line({{16, 3}, {16, 6.5}});
        d.fillRect(QRectF(3.5, 8.5, 17, 1.8));
        for (const double x : {7.0, 11.0, 15.0})
            d.fillRect(QRectF(x, 13, 2.2, 2.2));
        return d;
    case Icon::bug:
        return bugDrawing(false);
    // nullopt makes the icon look in its other styles.
    default:
        return std::nullopt;
    }
}

} // namespace formloom
