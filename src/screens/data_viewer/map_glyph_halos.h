#pragma once
// The halos of single glyphs as small images, each drawn once per font, glyph, halo width,
// colour and half-pixel phase: labels share most of their glyphs, and stroking a glyph's
// outline is what a halo costs. A label's opaque halo is then the union of its glyphs'
// halos, set side by side. Belongs to one thread.
#include "screens/data_viewer/map_glyph_paths.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRgb>

#include <vector>

namespace formloom {

class MapGlyphHalos {
public:
    // Phases per pixel along each axis at which glyph halos are drawn.
    static constexpr int kPhases = 2;

    struct Halo {
        QImage image;
        // Where the image's top-left pixel lies from the whole pixel of the glyph's origin.
        QPoint offset;
    };

    explicit MapGlyphHalos(MapGlyphPaths& outlines) : outlines_(outlines) {}

    // The halo of `glyph` of `font` stroked `width` wide (square caps, bevel joins) in
    // `color`, for a glyph origin `phaseX` / kPhases and `phaseY` / kPhases of a pixel
    // right of and below a whole pixel. A width that is not a positive number gives the
    // glyph itself, its outline filled.
    const Halo& halo(const QRawFont& font, quint32 glyph, double width, QRgb color, int phaseX, int phaseY);
    // The number of halos made.
    std::size_t size() const
    {
        std::size_t count = 0;
        for (const auto& [font, halos] : fonts_)
            count += std::size_t(halos.size());
        return count;
    }

private:
    struct Key {
        quint32 glyph;
        double width;
        QRgb color;
        int phase;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) { return qHashMulti(seed, key.glyph, key.width, key.color, key.phase); }

    MapGlyphPaths& outlines_;
    std::vector<std::pair<QRawFont, QHash<Key, Halo>>> fonts_;
};

} // namespace formloom
