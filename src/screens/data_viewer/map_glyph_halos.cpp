/*
 * Caches halos in two levels: a vector of fonts found by equality, then a hash keyed by glyph,
 * width, colour and phase. A miss strokes or fills the glyph outline from the shared outline
 * paths, shifts it by the phase, and paints it into a tight premultiplied image. The image's
 * offset is recorded with it.
 */
#include "screens/data_viewer/map_glyph_halos.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>

namespace formloom {

const MapGlyphHalos::Halo& MapGlyphHalos::halo(const QRawFont& font, quint32 glyph, double width, QRgb color,
                                               int phaseX, int phaseY)
{
    QHash<Key, Halo>* halos = nullptr;
    for (auto& [known, list] : fonts_) {
        if (known == font)
            halos = &list;
    }
    if (!halos)
        halos = &fonts_.emplace_back(font, QHash<Key, Halo>()).second;
    // With kPhases 2, phase (1,0) encodes as 2 and (0,1) as 1, so every pair in 0..1 gets its own
    // key.
    const Key key{glyph, width, color, phaseX * kPhases + phaseY};
    auto found = halos->find(key);
    if (found != halos->end())
        return *found;

    // Phase (1,1) shifts the outline half a pixel right and down.
    const QPointF phase(double(phaseX) / kPhases, double(phaseY) / kPhases);
    QPainterPath stroke;
    if (width > 0.0) {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::SquareCap);
        stroker.setJoinStyle(Qt::BevelJoin);
        stroke = stroker.createStroke(outlines_.path(font, glyph)).translated(phase);
    } else {
        stroke = outlines_.path(font, glyph).translated(phase);
        stroke.setFillRule(Qt::WindingFill);
    }
    // The one-pixel margin keeps antialiased edge pixels inside the image.
    const QRect bounds = stroke.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
    // expandedTo gives an empty outline a 1x1 transparent image instead of a null one.
    Halo made{QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied), bounds.topLeft()};
    made.image.fill(Qt::transparent);
    if (!stroke.isEmpty()) {
        QPainter painter(&made.image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.translate(-bounds.topLeft());
        painter.fillPath(stroke, QColor::fromRgba(color));
    }
    return *halos->insert(key, std::move(made));
}

} // namespace formloom
