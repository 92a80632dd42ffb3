/*
 * Makes halo and glyph images once per key and shares them through a locked hash. The lookup and
 * the insert each hold the lock, but stroking and painting run without it, so two threads may make
 * the same image at once. The later insert finds the earlier one and returns that instead.
 */
#include "screens/data_viewer/map/map_glyph_halos.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace formloom {

MapGlyphHalos::Halo MapGlyphHalos::halo(const QRawFont& font, quint32 glyph, double width, QRgb color, int phaseX,
                                        int phaseY, MapGlyphPaths& outlines)
{
    // A width that is zero, negative or NaN is held as 0, so all such widths share one key and
    // give the filled glyph.
    const double held = width > 0.0 ? width : 0.0;
    // With kPhases 2, phase (1,0) packs to 2 and (0,1) to 1, so the two stay distinct.
    Key key{font.familyName(), font.styleName(), font.pixelSize(), font.weight(), glyph, held, color,
            phaseX * kPhases + phaseY};
    {
        const std::lock_guard lock(mutex_);
        const auto found = halos_.constFind(key);
        if (found != halos_.constEnd())
            return *found;
    }
    const QPointF phase(double(phaseX) / kPhases, double(phaseY) / kPhases);
    QPainterPath shape;
    if (held > 0.0) {
        QPainterPathStroker stroker;
        stroker.setWidth(held);
        stroker.setCapStyle(Qt::SquareCap);
        stroker.setJoinStyle(Qt::BevelJoin);
        shape = stroker.createStroke(outlines.path(font, glyph)).translated(phase);
    } else {
        shape = outlines.path(font, glyph).translated(phase);
        shape.setFillRule(Qt::WindingFill);
    }
    // The one-pixel margin keeps anti-aliased edges inside the image.
    const QRect bounds = shape.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    Halo made{QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied), bounds.topLeft()};
    made.image.fill(Qt::transparent);
    if (!shape.isEmpty()) {
        QPainter painter(&made.image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        // Moves the bounds' top-left to pixel (0,0), matching the offset stored.
        painter.translate(-bounds.topLeft());
        painter.fillPath(shape, QColor::fromRgba(color));
    }
    // Another thread may have made it meanwhile: the first one made serves everyone.
    const std::lock_guard lock(mutex_);
    const auto found = halos_.constFind(key);
    if (found != halos_.constEnd())
        return *found;
    halos_.insert(key, made);
    return made;
}

std::size_t MapGlyphHalos::size() const
{
    const std::lock_guard lock(mutex_);
    return std::size_t(halos_.size());
}

void MapGlyphHalos::clear()
{
    const std::lock_guard lock(mutex_);
    halos_.clear();
}

} // namespace formloom
