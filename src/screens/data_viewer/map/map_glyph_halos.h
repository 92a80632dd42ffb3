#pragma once
// The halos of single glyphs, and the glyphs themselves, as small images, each drawn once
// per font, glyph, halo width, colour and half-pixel phase: labels share most of their
// glyphs, and stroking a glyph's outline is what a halo costs. A label's opaque halo is the
// union of its glyphs' halos, set side by side, and a turned label is set from its glyphs'
// images before it is turned.
//
// The images are plain pixels, so the label passes of one view share them on every thread:
// outlines of one glyph loaded by the fonts of different threads can differ in their last
// bits, and the strips of one frame must show the same pixels.
#include "screens/data_viewer/map/map_glyph_paths.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRawFont>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <mutex>

namespace formloom {

class MapGlyphHalos {
public:
    // Phases per pixel along each axis at which glyph images are drawn.
    static constexpr int kPhases = 2;

    struct Halo {
        QImage image;
        // Where the image's top-left pixel lies from the whole pixel of the glyph's origin.
        QPoint offset;
    };

    // The halo of `glyph` of `font` stroked `width` wide (square caps, bevel joins) in
    // `color`, for a glyph origin `phaseX` / kPhases and `phaseY` / kPhases of a pixel
    // right of and below a whole pixel; made from the outline in `outlines` (of the calling
    // thread's fonts) when no thread has made it yet. A width that is not a positive number
    // gives the glyph itself, its outline filled.
    Halo halo(const QRawFont& font, quint32 glyph, double width, QRgb color, int phaseX, int phaseY,
              MapGlyphPaths& outlines);
    // The number of images made.
    std::size_t size() const;
    // Forgets every image.
    void clear();

private:
    struct Key {
        QString family;
        QString style;
        double pixelSize;
        int weight;
        quint32 glyph;
        double width;
        QRgb color;
        int phase;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed)
    {
        return qHashMulti(seed, key.family, key.style, key.pixelSize, key.weight, key.glyph, key.width, key.color,
                          key.phase);
    }

    mutable std::mutex mutex_;
    QHash<Key, Halo> halos_;
};

} // namespace formloom
