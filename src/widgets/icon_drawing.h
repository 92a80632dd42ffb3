#pragma once
// One icon's drawing on the 24-unit grid: outlines and filled areas, painted in the order
// they were added, all in one colour. Each piece is painted on its own, so where two
// outlines cross their soft edges add up as they do when drawn one after the other.
#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include <initializer_list>
#include <vector>

class QPainter;

namespace formloom {

class IconDrawing {
public:
    // A drawing whose outlines are `strokeWidth` units wide, with round caps and joins.
    explicit IconDrawing(double strokeWidth = 2.0) : strokeWidth_(strokeWidth) {}

    // Adds the outline of `path`.
    IconDrawing& stroke(const QPainterPath& path);
    // Adds the outline of the lines through `points`, closed back to the first when `closed`.
    IconDrawing& line(std::initializer_list<QPointF> points, bool closed = false);
    // Adds `path` filled by its own fill rule.
    IconDrawing& fill(const QPainterPath& path);
    // Adds a filled rectangle; its edges are smoothed as the painter does for rectangles,
    // a little otherwise than for a path.
    IconDrawing& fillRect(const QRectF& rect);

    // Paints the drawing in `color`, scaled into `box` (kept square, centred).
    void paint(QPainter& painter, const QRectF& box, const QColor& color) const;

private:
    enum class Kind { stroke, fill, rect };
    struct Piece {
        Kind kind;
        QPainterPath path;
        QRectF rect;
    };

    double strokeWidth_;
    std::vector<Piece> pieces_;
};

// Adds to `path` the lines through `points`, closed back to the first when `closed`.
void addPolyline(QPainterPath& path, std::initializer_list<QPointF> points, bool closed = false);
// The lines through `points` as a path, closed back to the first when `closed`.
QPainterPath polylinePath(std::initializer_list<QPointF> points, bool closed = false);
// An ellipse round `centre` as a path.
QPainterPath ellipsePath(QPointF centre, double rx, double ry);
// A rectangle with corners rounded by `radius` (square corners at 0) as a path.
QPainterPath roundedRectPath(const QRectF& rect, double radius);

} // namespace formloom
