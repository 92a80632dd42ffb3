#include "screens/data_viewer/map_label_text.h"

#include <QPainterPathStroker>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>

namespace formloom {

namespace {

// Wider than any text, so the one line never wraps (within the layout engine's fixed-point range).
constexpr double kUnboundedLineWidth = 1e7;

// The text with every character that would start a new line turned into a space.
QString oneLine(const QString& text)
{
    QString line = text;
    for (QChar& c : line) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == 0x000B || u == 0x000C || u == 0x0085 || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return line;
}

} // namespace

MapLabelText::MapLabelText(const QString& text, const QFont& font, double haloWidth, const QPaintDevice* device)
    : text_(text), haloWidth_(std::isfinite(haloWidth) && haloWidth > 0.0 ? haloWidth : 0.0)
{
    layout_ = std::make_unique<QTextLayout>(oneLine(text), font, const_cast<QPaintDevice*>(device));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout_->setTextOption(option);
    layout_->beginLayout();
    QTextLine line = layout_->createLine();
    if (line.isValid()) {
        line.setLineWidth(kUnboundedLineWidth);
        line.setPosition(QPointF(0.0, 0.0));
    }
    layout_->endLayout();
    if (line.isValid())
        size_ = QSizeF(line.naturalTextWidth(), line.height());
}

MapLabelText::~MapLabelText() = default;

void MapLabelText::shape() const
{
    if (!layout_)
        return;
    glyphs_ = layout_->glyphRuns();
    layout_.reset();
    if (haloWidth_ <= 0.0)
        return;
    QPainterPath outline;
    for (const QGlyphRun& run : glyphs_) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
            outline.addPath(font.pathForGlyph(indexes[i]).translated(positions[i]));
    }
    // What a pen of the halo's width with its default caps and joins covers along the outlines.
    QPainterPathStroker stroker;
    stroker.setWidth(haloWidth_);
    stroker.setCapStyle(Qt::SquareCap);
    stroker.setJoinStyle(Qt::BevelJoin);
    halo_ = stroker.createStroke(outline);
    halo_.setFillRule(Qt::WindingFill);
}

const QList<QGlyphRun>& MapLabelText::glyphs() const
{
    shape();
    return glyphs_;
}

const QPainterPath& MapLabelText::haloOutline() const
{
    shape();
    return halo_;
}

} // namespace formloom
