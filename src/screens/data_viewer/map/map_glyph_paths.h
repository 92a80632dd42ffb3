#pragma once
// The outlines of glyphs, each made once per font and glyph: labels share most of their
// glyphs, and an outline costs a glyph load with hinting. Belongs to one thread.
#include <QHash>
#include <QPainterPath>
#include <QRawFont>

#include <utility>
#include <vector>

namespace formloom {

class MapGlyphPaths {
public:
    // The outline of `glyph` of `font`, its origin on the glyph's baseline origin.
    const QPainterPath& path(const QRawFont& font, quint32 glyph)
    {
        for (auto& [known, paths] : fonts_) {
            if (known == font)
                return pathIn(paths, font, glyph);
        }
        fonts_.emplace_back(font, QHash<quint32, QPainterPath>());
        return pathIn(fonts_.back().second, font, glyph);
    }

private:
    static const QPainterPath& pathIn(QHash<quint32, QPainterPath>& paths, const QRawFont& font, quint32 glyph)
    {
        auto found = paths.find(glyph);
        if (found == paths.end())
            found = paths.insert(glyph, font.pathForGlyph(glyph));
        return *found;
    }

    // Few fonts serve one pass (the label font at a size or two and its fallbacks).
    std::vector<std::pair<QRawFont, QHash<quint32, QPainterPath>>> fonts_;
};

} // namespace formloom
