#include "widgets/elided_label.h"

#include "widgets/fonts.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

// How much text in `font` is scaled when drawn so that it shows at the size the font asks
// for: the toolkit resolves a font to whole pixels (11.5 is drawn at 12), a painter scaled
// by 11.5 / 12 then draws it at 11.5.
double drawingScale(const QFont& font, const QWidget* widget)
{
    if (font.pointSizeF() <= 0)
        return 1.0;
    const double wanted = font.pointSizeF() * widget->logicalDpiY() / 72.0;
    const int resolved = QFontInfo(font).pixelSize();
    return resolved > 0 && wanted > 0 ? wanted / resolved : 1.0;
}

} // namespace

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), lines_(text.split(QLatin1Char('\n')))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    lines_ = text.split(QLatin1Char('\n'));
    updateGeometry();
    update();
}

QFont ElidedLabel::shownFont() const
{
    if (!shrinkToFit_)
        return font();
    // Fitted in the pixels the font resolves to; a smaller font may resolve to a size whose
    // scaled advances differ a little, so the fit is checked at that size and tightened.
    const QFont full = font();
    QFont fitted = fittedFont(full, lines_, width() / drawingScale(full, this));
    for (int step = 0; step < 3 && fitted.pointSizeF() < full.pointSizeF(); ++step) {
        const QFontMetricsF metrics(fitted);
        double widest = 0;
        for (const QString& line : lines_)
            widest = std::max(widest, metrics.horizontalAdvance(line) * drawingScale(fitted, this));
        if (widest <= width())
            break;
        fitted.setPointSizeF(std::max(full.pointSizeF() * 0.75, fitted.pointSizeF() * width() / widest * 0.999));
    }
    return fitted;
}

QString ElidedLabel::shownText() const
{
    const QFont font = shownFont();
    const QFontMetricsF metrics(font);
    // The room in the font's resolved pixels, which the drawing scales to the label's.
    const double room = width() / drawingScale(font, this);
    QStringList shown;
    for (const QString& line : lines_)
        shown << metrics.elidedText(line, Qt::ElideRight, room);
    return shown.join(QLatin1Char('\n'));
}

void ElidedLabel::setFontStyle(double pixelSize, QFont::Weight weight)
{
    QFont f = font();
    setLogicalPixelSize(f, pixelSize);
    f.setWeight(weight);
    setFont(f);
    updateGeometry();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void ElidedLabel::setLineHeight(double pixels)
{
    lineHeight_ = pixels;
    updateGeometry();
    update();
}

void ElidedLabel::setShrinkToFit(bool shrink)
{
    shrinkToFit_ = shrink;
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    const double scale = drawingScale(font(), this);
    int widest = 0;
    for (const QString& line : lines_)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int lines = static_cast<int>(lines_.size());
    const int height = lineHeight_ > 0 ? static_cast<int>(std::ceil(lines * lineHeight_))
                                       : static_cast<int>(std::ceil(lines * metrics.height() * scale));
    return {static_cast<int>(std::ceil(widest * scale)) + 1, height};
}

QSize ElidedLabel::minimumSizeHint() const
{
    const double ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("…")) * drawingScale(font(), this);
    return {static_cast<int>(std::ceil(ellipsis)) + 1, sizeHint().height()};
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = shownFont();
    painter.setFont(font);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    // Drawn in the font's resolved pixels, scaled to the size the font asks for.
    const double scale = drawingScale(font, this);
    painter.scale(scale, scale);
    const double room = width() / scale;
    const QFontMetricsF metrics(font);
    const double band = (lineHeight_ > 0 ? lineHeight_ : static_cast<double>(height()) / lines_.size()) / scale;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QRectF line(0, i * band, room, band);
        painter.drawText(line, static_cast<int>(alignment_), metrics.elidedText(lines_[i], Qt::ElideRight, room));
    }
}

} // namespace formloom
