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

double pointGap(double offsetPixels)
{
    return std::isnan(offsetPixels) ? kLeastPointGap : std::max(offsetPixels, kLeastPointGap);
}

QPointF symbolOrigin(QPointF p, double radius, QSizeF text)
{
    return QPointF(p.x() + radius + kSymbolGap, p.y() - text.height() / 2.0);
}

QPointF centredOrigin(QPointF p, QSizeF text)
{
    return QPointF(p.x() - text.width() / 2.0, p.y() - text.height() / 2.0);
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
    lastReserved_ = MapRect{tested.left - growth, tested.top - growth, tested.right + growth, tested.bottom + growth};
    placed_.add(lastReserved_);
    ++labelCount_;
}

// A text of a given size at any of these places reaches at least as far as a smaller text
// there would: each rectangle of a larger text contains that of a smaller one. So a place
// where the rectangle of the least size collides is taken for every text.

MapRect MapLabelPlacer::symbolRect(QPointF p, double radius, QSizeF text, double halo)
{
    return boxAt(symbolOrigin(p, radius, text), text, 2.0 * halo + kBesideMargin);
}

std::array<std::pair<QPointF, MapRect>, 4> MapLabelPlacer::slotRects(QPointF p, double offsetPixels, QSizeF text,
                                                                     double halo)
{
    const double gap = pointGap(offsetPixels);
    const double w = text.width();
    const double h = text.height();
    const QPointF origins[] = {
        {p.x() + gap, p.y() - h / 2.0},     // right
        {p.x() - gap - w, p.y() - h / 2.0}, // left
        {p.x() - w / 2.0, p.y() - gap - h}, // above
        {p.x() - w / 2.0, p.y() + gap},     // below
    };
    std::array<std::pair<QPointF, MapRect>, 4> slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = {origins[i], boxAt(origins[i], text, 2.0 * halo + kBesideMargin)};
    return slots;
}

MapRect MapLabelPlacer::centredRect(QPointF p, QSizeF text, double halo)
{
    return boxAt(centredOrigin(p, text), text, 2.0 * halo + kCentredMargin);
}

std::optional<QPointF> MapLabelPlacer::placeBesideSymbol(QPointF p, double radius, QSizeF text, double halo)
{
    const MapRect tested = symbolRect(p, radius, text, halo);
    if (placed_.collides(tested))
        return std::nullopt;
    reserve(tested, kSymbolGrowth);
    return symbolOrigin(p, radius, text);
}

bool MapLabelPlacer::besideSymbolMayFit(QPointF p, double radius, QSizeF least, double halo)
{
    const MapRect tested = symbolRect(p, radius, least, halo);
    // Point symbols crowd: a look at the raster of blocked cells first, where the centre of
    // the least box lying deep inside the labels placed settles it.
    const double halfSide = std::min(tested.right - tested.left, tested.bottom - tested.top) / 2.0;
    placed_.markBlockedCells(halfSide);
    const QPointF centre((tested.left + tested.right) / 2.0, (tested.top + tested.bottom) / 2.0);
    if (placed_.surelyCollidesAsMarked(centre, 0.0, halfSide))
        return false;
    return !placed_.collides(tested);
}

std::optional<QPointF> MapLabelPlacer::placeBesidePoint(QPointF p, double offsetPixels, QSizeF text, double halo)
{
    for (const auto& [origin, tested] : slotRects(p, offsetPixels, text, halo)) {
        if (!placed_.collides(tested)) {
            reserve(tested, kBesidePointGrowth);
            return origin;
        }
    }
    return std::nullopt;
}

bool MapLabelPlacer::besidePointMayFit(QPointF p, double offsetPixels, QSizeF least, double halo) const
{
    for (const auto& slot : slotRects(p, offsetPixels, least, halo)) {
        if (!placed_.collides(slot.second))
            return true;
    }
    return false;
}

std::optional<QPointF> MapLabelPlacer::placeCentred(QPointF p, QSizeF text, double halo)
{
    const MapRect tested = centredRect(p, text, halo);
    if (placed_.collides(tested))
        return std::nullopt;
    reserve(tested, kCentredGrowth);
    return centredOrigin(p, text);
}

bool MapLabelPlacer::centredMayFit(QPointF p, QSizeF least, double halo) const
{
    return !placed_.collides(centredRect(p, least, halo));
}

std::optional<LineLabelPlace> MapLabelPlacer::findAlongLine(std::span<const QPointF> points,
                                                            std::span<const std::uint32_t> partEnds, QSizeF text,
                                                            double halo)
{
    return lineSearch_.find(points, partEnds, text, halo, placed_);
}

void MapLabelPlacer::reserveAlongLine(const LineLabelPlace& place)
{
    lastReserved_ = place.reserved;
    placed_.add(place.reserved);
    ++labelCount_;
}

void MapLabelPlacer::prepareLineSearch(double textHeight, double halo)
{
    placed_.markBlockedCells(LineLabelSearch::quickTestHalfSide(textHeight, halo));
}

std::optional<LineLabelPlace> MapLabelPlacer::placeAlongLine(std::span<const QPointF> points,
                                                             std::span<const std::uint32_t> partEnds, QSizeF text,
                                                             double halo)
{
    std::optional<LineLabelPlace> place = findAlongLine(points, partEnds, text, halo);
    if (place)
        reserveAlongLine(*place);
    return place;
}

bool MapLabelPlacer::lineMayHold(std::span<const QPointF> points, std::span<const std::uint32_t> partEnds,
                                 double leastWidth, double halo)
{
    const double least = leastWidth + LineLabelSearch::leastStretch(halo);
    // With a halo width that is not a number, the search itself decides (and finds nothing).
    if (std::isnan(least))
        return true;
    std::size_t begin = 0;
    for (const std::uint32_t end : partEnds) {
        double length = 0.0;
        for (std::size_t i = begin + 1; i < end; ++i)
            length += screenDistance(points[i - 1], points[i]);
        begin = end;
        if (!(length < least))
            return true;
    }
    return false;
}

} // namespace formloom
