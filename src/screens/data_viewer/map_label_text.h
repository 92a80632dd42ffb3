#pragma once
// One label text laid out for drawing: plain text on one line, left to right, in the label
// font, with its glyphs and the outline of its halo made once, however often it is drawn.
// Characters the font lacks come from the machine's other fonts.
//
// A laid-out text is tied to the thread that made it (its glyphs hold fonts of that thread).
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QPaintDevice>
#include <QSizeF>
#include <QString>

#include <memory>

class QTextLayout;

namespace formloom {

class MapLabelText {
public:
    // Lays out `text` in `font` for `device` (its resolution sets the pixel size of a font
    // given in points). Line and paragraph breaks show as spaces. `haloWidth` is the width
    // of the halo's stroke round the glyphs; none when it is not a positive number.
    MapLabelText(const QString& text, const QFont& font, double haloWidth, const QPaintDevice* device);
    ~MapLabelText();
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

private:
    void shape() const;

    QString text_;
    QSizeF size_;
    double haloWidth_ = 0.0;
    // The layout until the glyphs are asked for; most texts measured are never drawn.
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable QList<QGlyphRun> glyphs_;
    mutable QPainterPath halo_;
};

} // namespace formloom
