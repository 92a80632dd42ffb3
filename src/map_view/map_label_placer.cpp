#include "map_view/map_label_placer.h"

#include "map_view/label_range.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

constexpr double kSymbolGap = 6.0;
constexpr double kLeastPointGap = 7.0;
// The margins round a text box, beyond twice the halo width, of the rectangle tested.
constexpr double kBesideMargin = 2.0;
constexpr double kCentredMargin = 3.0;
// How much the tested rectangle grows when it is reserved.
constexpr double kSymbolGrowth = 2.0;
constexpr double kBesidePointGrowth = 3.0;
constexpr double kCentredGrowth = 2.0;

// The text box of `text` at `origin` with `margin` all round.
MapRect boxAt(QPointF origin, QSizeF text, double margin)
{
    return MapRect{origin.x() - margin, origin.y() - margin, origin.x() + text.width() + margin,
                   origin.y() + text.height() + margin};
}

// The smallest rectangle any text box tested with its origin at `origin` (for a text that
// starts there) contains: the tested rectangle of an empty text centred vertically on `y`.
// When even this collides, a text of any size collides.
MapRect leastBox(double x, double y, double margin)
{
    return MapRect{x - margin, y - margin, x + margin, y + margin};
}

double pointGap(double offsetPixels)
{
    return std::isnan(offsetPixels) ? kLeastPointGap : std::max(offsetPixels, kLeastPointGap);
}

} // namespace

void MapLabelPlacer::beginPass(QSizeF view)
{
    placed_.reset(view);
    labelCount_ = 0;
    labelBudget_ = labelBudgetFor(view);
}

void MapLabelPlacer::reserve(const MapRect& tested, double growth)
{
    placed_.add(MapRect{tested.left - growth, tested.top - growth, tested.right + growth, tested.bottom + growth});
    ++labelCount_;
}

std::optional<QPointF> MapLabelPlacer::placeBesideSymbol(QPointF p, double radius, QSizeF text, double halo)
{
    const QPointF origin(p.x() + radius + kSymbolGap, p.y() - text.height() / 2.0);
    const MapRect tested = boxAt(origin, text, 2.0 * halo + kBesideMargin);
    if (placed_.collides(tested))
        return std::nullopt;
    reserve(tested, kSymbolGrowth);
    return origin;
}

bool MapLabelPlacer::besideSymbolMayFit(QPointF p, double radius, double halo) const
{
    return !placed_.collides(leastBox(p.x() + radius + kSymbolGap, p.y(), 2.0 * halo + kBesideMargin));
}

std::optional<QPointF> MapLabelPlacer::placeBesidePoint(QPointF p, double offsetPixels, QSizeF text, double halo)
{
    const double gap = pointGap(offsetPixels);
    const double w = text.width();
    const double h = text.height();
    const QPointF slots[] = {
        {p.x() + gap, p.y() - h / 2.0},     // right
        {p.x() - gap - w, p.y() - h / 2.0}, // left
        {p.x() - w / 2.0, p.y() - gap - h}, // above
        {p.x() - w / 2.0, p.y() + gap},     // below
    };
    for (const QPointF origin : slots) {
        const MapRect tested = boxAt(origin, text, 2.0 * halo + kBesideMargin);
        if (!placed_.collides(tested)) {
            reserve(tested, kBesidePointGrowth);
            return origin;
        }
    }
    return std::nullopt;
}

bool MapLabelPlacer::besidePointMayFit(QPointF p, double offsetPixels, double halo) const
{
    const double gap = pointGap(offsetPixels);
    const double margin = 2.0 * halo + kBesideMargin;
    // The edge of each slot's box nearest the point, where every text in that slot reaches.
    return !placed_.collides(leastBox(p.x() + gap, p.y(), margin)) ||
           !placed_.collides(leastBox(p.x() - gap, p.y(), margin)) ||
           !placed_.collides(leastBox(p.x(), p.y() - gap, margin)) ||
           !placed_.collides(leastBox(p.x(), p.y() + gap, margin));
}

std::optional<QPointF> MapLabelPlacer::placeCentred(QPointF p, QSizeF text, double halo)
{
    const QPointF origin(p.x() - text.width() / 2.0, p.y() - text.height() / 2.0);
    const MapRect tested = boxAt(origin, text, 2.0 * halo + kCentredMargin);
    if (placed_.collides(tested))
        return std::nullopt;
    reserve(tested, kCentredGrowth);
    return origin;
}

bool MapLabelPlacer::centredMayFit(QPointF p, double halo) const
{
    return !placed_.collides(leastBox(p.x(), p.y(), 2.0 * halo + kCentredMargin));
}

std::optional<LineLabelPlace> MapLabelPlacer::placeAlongLine(std::span<const QPointF> points,
                                                             std::span<const std::uint32_t> partEnds, QSizeF text,
                                                             double halo)
{
    std::optional<LineLabelPlace> place = lineSearch_.find(points, partEnds, text, halo, placed_);
    if (!place)
        return std::nullopt;
    placed_.add(place->reserved);
    ++labelCount_;
    return place;
}

bool MapLabelPlacer::lineMayHold(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds,
                                 double halo)
{
    const double least = LineLabelSearch::leastStretch(halo);
    // With a halo width that is not a number, the search itself decides (and finds nothing).
    if (std::isnan(least))
        return true;
    std::size_t begin = 0;
    for (const std::uint32_t end : partEnds) {
        double length = 0.0;
        for (std::size_t i = begin + 1; i < end; ++i)
            length += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
        begin = end;
        if (!(length < least))
            return true;
    }
    return false;
}

} // namespace formloom
