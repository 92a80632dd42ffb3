#pragma once
// One label text laid out for drawing: plain text on one line, left to right, in the label
// font, with its glyphs and the outline of its halo made once, however often it is drawn.
// Characters the font lacks come from the machine's other fonts.
//
// A text of simple scripts only (Latin, Greek, Cyrillic and common punctuation) whose every
// character the label font itself holds is set glyph after glyph at the font's advances,
// which needs no shaping; any other text goes through the toolkit's full text layout.
//
// A laid-out text is tied to the thread that made it (its glyphs hold fonts of that thread).
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <optional>

#include "screens/data_viewer/map/map_glyph_halos.h"
#include "screens/data_viewer/map/map_glyph_paths.h"

namespace formloom {

class MapLabelText {
public:
    // Lays out `text` in `font` (resolved for the resolution the text is drawn at), whose
    // own glyphs `fontGlyphs` holds. Line and paragraph breaks show as spaces. `haloWidth`
    // is the width of the halo's stroke round the glyphs; none when it is not a positive number.
    // Glyph outlines for the halo come from `outlines`, and glyph halos from `halos`, which
    // must outlive the text (none: outlines made here, no glyph halos).
    MapLabelText(const QString& text, const QFont& font, const QRawFont& fontGlyphs, double haloWidth,
                 MapGlyphPaths* outlines = nullptr, MapGlyphHalos* halos = nullptr);
    MapLabelText(const MapLabelText&) = delete;
    MapLabelText& operator=(const MapLabelText&) = delete;

    // The text as it was given.
    const QString& text() const { return text_; }
    // The laid-out text's width and height (the halo has the same box).
    QSizeF size() const { return size_; }
    // The width of the halo's stroke; 0 without a halo.
    double haloWidth() const { return haloWidth_; }
    // The glyphs, positioned with the text box's top-left corner at the origin.
    const QList<QGlyphRun>& glyphs() const;
    // The area the halo covers (the glyph outlines stroked with square caps and bevel joins),
    // with the box's top-left corner at the origin; empty without a halo.
    const QPainterPath& haloOutline() const;
    // The halos of single glyphs that an opaque halo may be drawn from instead; none when
    // the outline has to serve.
    MapGlyphHalos* glyphHalos() const { return outlines_ ? glyphHalos_ : nullptr; }
    // The outlines the glyph images are made from; set whenever glyphHalos() is.
    MapGlyphPaths* glyphOutlines() const { return outlines_; }

    // The image of this text set upright in `textColor` over a halo in `haloColor`, as kept
    // by keepUpright; nothing when none is kept for those colours. Whoever draws the text
    // turned keeps it here, so that a text shown again is not set again.
    const QImage* keptUpright(QRgb textColor, QRgb haloColor) const;
    // Keeps `image` for those colours in place of any kept before; returns the kept image.
    const QImage& keepUpright(QImage image, QRgb textColor, QRgb haloColor) const;
    // The bytes the kept image takes; 0 without one.
    qsizetype keptUprightBytes() const { return upright_.sizeInBytes(); }
    void forgetUpright() const { upright_ = QImage(); }
    // The height of a laid-out line of any text in `fontGlyphs`' font: no text is lower.
    static double lineHeight(const QRawFont& fontGlyphs);
    // The size of `text` when it is set simply in `fontGlyphs`, or nothing when it is not
    // (the size a MapLabelText of it has, without making one).
    static std::optional<QSizeF> simpleSize(const QString& text, const QRawFont& fontGlyphs);
    // Whether a character is one of those a simply set text may hold (all of them lie
    // below kSimpleCharacterEnd).
    static bool setsSimply(char16_t c);
    static constexpr char16_t kSimpleCharacterEnd = 0x0500;

private:
    void shapeGlyphs() const;

    QString text_;
    QFont font_;
    QSizeF size_;
    double haloWidth_ = 0.0;
    MapGlyphPaths* outlines_ = nullptr;
    MapGlyphHalos* glyphHalos_ = nullptr;
    // The label font's own glyphs when the text is set simply.
    QRawFont simpleFont_;
    mutable bool shaped_ = false;
    mutable bool outlined_ = false;
    mutable QList<QGlyphRun> glyphs_;
    mutable QPainterPath halo_;
    mutable QImage upright_;
    mutable QRgb uprightText_ = 0;
    mutable QRgb uprightHalo_ = 0;
};

} // namespace formloom
