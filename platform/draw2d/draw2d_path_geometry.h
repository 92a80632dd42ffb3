#pragma once
// A path geometry of the host's 2D drawing layer: figures of straight segments in the
// user units of whoever draws it, with a fill mode. Built once, drawn under any transform.
#include <QPointF>

#include <cstdint>
#include <span>
#include <vector>

namespace formloom::platform {

enum class Draw2DFillMode { Alternate, Winding };

class Draw2DPathGeometry {
public:
    struct Figure {
        std::uint32_t firstPoint = 0;
        std::uint32_t pointCount = 0;
        bool closed = false;
    };

    // How overlapping figures fill: alternate (even-odd) or winding.
    void setFillMode(Draw2DFillMode mode) { fillMode_ = mode; }
    Draw2DFillMode fillMode() const { return fillMode_; }
    // Adds a figure through `points` in order, closed back to its first point or left open.
    void addFigure(std::span<const QPointF> points, bool closed);
    // Reserves room for `points` more points.
    void reserve(std::size_t points) { points_.reserve(points_.size() + points); }

    std::span<const Figure> figures() const { return figures_; }
    std::span<const QPointF> pointsOf(const Figure& figure) const
    {
        return std::span(points_).subspan(figure.firstPoint, figure.pointCount);
    }
    bool isEmpty() const { return figures_.empty(); }

private:
    Draw2DFillMode fillMode_ = Draw2DFillMode::Winding;
    std::vector<QPointF> points_;
    std::vector<Figure> figures_;
};

} // namespace formloom::platform
