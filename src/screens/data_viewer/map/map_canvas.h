#pragma once
// The drawing calls the map's painters make, in logical pixels: one small seam between
// what is drawn and what draws it, on a QPainter for the screen and the frame images,
// and recorded by the tests.
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <span>

namespace formloom {

class MapLabelText;

// How a line is stroked.
struct MapStroke {
    QColor color;
    double width = 1.0;
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
    bool antialias = true;

    bool operator==(const MapStroke&) const = default;
};

class MapCanvas {
public:
    virtual ~MapCanvas() = default;

    // Saves the clip and transform state; restore() brings back the last state saved.
    virtual void save() = 0;
    virtual void restore() = 0;
    // Narrows drawing to the rectangle (within the clip already set).
    virtual void clipRect(const QRectF& rect) = 0;

    // Strokes contours as one path: each from its first point through the others, closed
    // back to its first when `closed`. `contourEnds` holds the index just past each contour.
    virtual void strokePath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds, bool closed,
                            const MapStroke& stroke) = 0;
    // Fills contours as one closed path under the non-zero winding rule, anti-aliased.
    virtual void fillPath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds,
                          const QColor& color) = 0;
    // A filled circle without outline, anti-aliased.
    virtual void fillCircle(QPointF centre, double radius, const QColor& color) = 0;
    // The outline of a circle.
    virtual void strokeCircle(QPointF centre, double radius, const MapStroke& stroke) = 0;
    // Draws the whole image stretched into `target`, without anti-aliasing; `smooth`
    // filters it when it is scaled.
    virtual void drawImage(const QImage& image, const QRectF& target, bool smooth) = 0;
    // A label: its halo (when it has one) in `haloColor`, then its text in `textColor`, the
    // text box centred on `centre` and turned by `angleRadians` (clockwise on the screen).
    virtual void drawLabel(const MapLabelText& label, QPointF centre, double angleRadians, const QColor& textColor,
                           const QColor& haloColor) = 0;
};

} // namespace formloom
