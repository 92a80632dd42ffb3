#include "widgets/elided_label.h"

#include "widgets/fonts.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace formloom {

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
    return shrinkToFit_ ? fittedFont(font(), lines_, width()) : font();
}

QString ElidedLabel::shownText() const
{
    const QFontMetricsF metrics(shownFont());
    QStringList shown;
    for (const QString& line : lines_)
        shown << metrics.elidedText(line, Qt::ElideRight, width());
    return shown.join(QLatin1Char('\n'));
}

void ElidedLabel::setFontStyle(double pixelSize, QFont::Weight weight)
{
    QFont f = font();
    f.setPixelSize(static_cast<int>(pixelSize + 0.5));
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
    int widest = 0;
    for (const QString& line : lines_)
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int lines = static_cast<int>(lines_.size());
    const int height = lineHeight_ > 0 ? static_cast<int>(std::ceil(lines * lineHeight_)) : lines * metrics.height();
    return {widest + 1, height};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) + 1, sizeHint().height()};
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
    const QFontMetricsF metrics(font);
    const double band = lineHeight_ > 0 ? lineHeight_ : static_cast<double>(height()) / lines_.size();
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QRectF line(0, i * band, width(), band);
        painter.drawText(line, static_cast<int>(alignment_), metrics.elidedText(lines_[i], Qt::ElideRight, width()));
    }
}

} // namespace formloom
