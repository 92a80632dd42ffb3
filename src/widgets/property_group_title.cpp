/*
 * Paints a bold 13-pixel title at the left with a one-pixel rule running from just past the text
 * to the right edge, at half height. The size hints and the painting both go through titleFont, so
 * the text that is measured is the text that is drawn.
 */
#include "widgets/property_group_title.h"

#include <QEvent>
#include <QPainter>

namespace formloom {

namespace {
constexpr int kGap = 10;
} // namespace

PropertyGroupTitle::PropertyGroupTitle(const QString& title, QWidget* parent) : QWidget(parent), title_(title)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QFont PropertyGroupTitle::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    return font;
}

QSize PropertyGroupTitle::sizeHint() const
{
    const QFontMetrics metrics(titleFont());
    // The width leaves room for the text, the gap and at least 24 pixels of rule; the height adds
    // 4 to the font's line height.
    return QSize(metrics.horizontalAdvance(title_) + kGap + 24, metrics.height() + 4);
}

QSize PropertyGroupTitle::minimumSizeHint() const
{
    // A minimum width of 0 lets layouts squeeze the title as narrow as they like; paintEvent then
    // elides it.
    return QSize(0, sizeHint().height());
}

void PropertyGroupTitle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void PropertyGroupTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFont font = titleFont();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString shown = metrics.elidedText(title_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
    // The rule starts kGap after the text as actually drawn (possibly elided), so when the title
    // fills the whole width, no rule is drawn.
    const int ruleStart = metrics.horizontalAdvance(shown) + kGap;
    if (ruleStart < width())
        painter.fillRect(QRect(ruleStart, height() / 2, width() - ruleStart, 1), palette().color(QPalette::Midlight));
}

} // namespace formloom
