#include "screens/data_viewer/map/map_label_text.h"

#include <QPainterPathStroker>
#include <QTextLayout>

#include <cmath>

namespace formloom {

namespace {

// Wider than any text, so the one line never wraps (within the layout engine's fixed-point range).
constexpr double kUnboundedLineWidth = 1e7;

bool breaksLine(char16_t u)
{
    return u == u'\n' || u == u'\r' || u == 0x000B || u == 0x000C || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The text with every character that would start a new line turned into a space.
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        if (breaksLine(c.unicode()))
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace

// Characters that a text layout sets as one glyph each at the font's advance, without
// joining, reordering or marks: printable Latin (basic, Latin-1, extended), Greek and
// Cyrillic letters, and no control, format, combining or invisible character.
bool MapLabelText::setsSimply(char16_t u)
{
    if (u >= 0x0020 && u <= 0x007E)
        return true;
    if (u == 0x00AD)
        return false;
    return (u >= 0x00A0 && u <= 0x024F) || (u >= 0x0386 && u <= 0x03FF) || (u >= 0x0400 && u <= 0x0482) ||
           (u >= 0x048A && u <= 0x04FF);
}

namespace {

// Lays the layout's text out on one line, left to right; gives the line's size.
QSizeF layOutOneLine(QTextLayout& layout)
{
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(kUnboundedLineWidth);
    layout.endLayout();
    return line.isValid() ? QSizeF(line.naturalTextWidth(), line.height()) : QSizeF();
}

} // namespace

double MapLabelText::lineHeight(const QRawFont& fontGlyphs)
{
    // As a text layout measures a line: the font's ascent and descent, rounded up.
    return std::ceil(fontGlyphs.ascent() + fontGlyphs.descent());
}

MapLabelText::MapLabelText(const QString& text, const QFont& font, const QRawFont& fontGlyphs, double haloWidth,
                           MapGlyphPaths* outlines, MapGlyphHalos* halos)
    : text_(text), font_(font), haloWidth_(std::isfinite(haloWidth) && haloWidth > 0.0 ? haloWidth : 0.0),
      outlines_(outlines), glyphHalos_(halos)
{
    if (const std::optional<QSizeF> simple = simpleSize(text, fontGlyphs)) {
        simpleFont_ = fontGlyphs;
        size_ = *simple;
        return;
    }
    // Only the size is kept: most texts measured are never drawn, and a layout is large.
    QTextLayout layout(oneLine(text), font);
    size_ = layOutOneLine(layout);
}

std::optional<QSizeF> MapLabelText::simpleSize(const QString& text, const QRawFont& fontGlyphs)
{
    if (!fontGlyphs.isValid() || text.isEmpty())
        return std::nullopt;
    for (const QChar c : text) {
        if (!setsSimply(c.unicode()))
            return std::nullopt;
    }
    const QList<quint32> glyphs = fontGlyphs.glyphIndexesForString(text);
    if (glyphs.size() != text.size())
        return std::nullopt;
    for (const quint32 glyph : glyphs) {
        if (glyph == 0)
            return std::nullopt;
    }
    double width = 0.0;
    for (const QPointF advance : fontGlyphs.advancesForGlyphIndexes(glyphs))
        width += advance.x();
    return QSizeF(width, lineHeight(fontGlyphs));
}

void MapLabelText::shapeGlyphs() const
{
    if (shaped_)
        return;
    shaped_ = true;
    if (!simpleFont_.isValid()) {
        QTextLayout layout(oneLine(text_), font_);
        layOutOneLine(layout);
        glyphs_ = layout.glyphRuns();
        return;
    }
    // Glyph after glyph at the font's advances, on the font's baseline.
    const QList<quint32> indexes = simpleFont_.glyphIndexesForString(text_);
    QList<QPointF> positions;
    positions.reserve(indexes.size());
    double x = 0.0;
    for (const QPointF advance : simpleFont_.advancesForGlyphIndexes(indexes)) {
        positions.append(QPointF(x, simpleFont_.ascent()));
        x += advance.x();
    }
    QGlyphRun run;
    run.setRawFont(simpleFont_);
    run.setGlyphIndexes(indexes);
    run.setPositions(positions);
    glyphs_.append(run);
}

const QList<QGlyphRun>& MapLabelText::glyphs() const
{
    shapeGlyphs();
    return glyphs_;
}

const QPainterPath& MapLabelText::haloOutline() const
{
    if (outlined_ || haloWidth_ <= 0.0)
        return halo_;
    outlined_ = true;
    QPainterPath outline;
    for (const QGlyphRun& run : glyphs()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
            const QPainterPath glyph = outlines_ ? outlines_->path(font, indexes[i]) : font.pathForGlyph(indexes[i]);
            outline.addPath(glyph.translated(positions[i]));
        }
    }
    // What a pen of the halo's width with its default caps and joins covers along the outlines.
    QPainterPathStroker stroker;
    stroker.setWidth(haloWidth_);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::BevelJoin);
    halo_ = stroker.createStroke(outline);
    halo_.setFillRule(Qt::WindingFill);
    return halo_;
}

const QImage* MapLabelText::keptUpright(QRgb textColor, QRgb haloColor) const
{
    return !upright_.isNull() && uprightText_ == textColor && uprightHalo_ == haloColor ? &upright_ : nullptr;
}

const QImage& MapLabelText::keepUpright(QImage image, QRgb textColor, QRgb haloColor) const
{
    upright_ = std::move(image);
    uprightText_ = textColor;
    uprightHalo_ = haloColor;
    return upright_;
}

} // namespace formloom
