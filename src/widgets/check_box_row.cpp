/*
 * Paints a check-box row by hand: a hover or focus wash, the shared square from paintCheckMark,
 * then the title with a smaller subtitle under it, each cut with an ellipsis to the space left.
 * The title is the base class's text(); only the subtitle is kept here.
 */
#include "widgets/check_box_row.h"

#include "widgets/check_mark.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom {

namespace {
// Side of the check square and the gap after it, in pixels; sizeHint and paintEvent both place the
// text from these two.
constexpr int kBox = 16;
constexpr int kBoxGap = 10;
} // namespace

void CheckBoxRow::setTitle(const QString& title)
{
    // setText runs only when the title really changes.
    if (title != text())
        setText(title);
}

void CheckBoxRow::setSubtitle(const QString& subtitle)
{
    if (subtitle == subtitle_)
        return;
    subtitle_ = subtitle;
    update();
}

QFont CheckBoxRow::subtitleFont() const
{
    QFont font = this->font();
    font.setPixelSize(11);
    return font;
}

QSize CheckBoxRow::sizeHint() const
{
    // Width counts the title alone, so a 100-px title gives 16 + 10 + 100 + 8 = 134; height stacks
    // both text lines plus 10 px.
    const int textHeight = fontMetrics().height() + QFontMetrics(subtitleFont()).height();
    return QSize(kBox + kBoxGap + fontMetrics().horizontalAdvance(text()) + 8, textHeight + 10);
}

void CheckBoxRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;

    // Focus wins over hover: a 10 % highlight wash, else a 4 % text-colour wash over the whole
    // row.
    if (hasFocus() || underMouse()) {
        QColor overlay = hasFocus() ? pal.color(QPalette::Highlight) : pal.color(QPalette::WindowText);
        overlay.setAlphaF(hasFocus() ? 0.10f : 0.04f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(rect(), 4, 4);
    }

    // A 15-px square from x 4.5 to 19.5, centred vertically.
    const QRectF box(4.5, (height() - kBox) / 2.0, kBox - 1, kBox - 1);
    paintCheckMark(painter, box, isChecked(), pal.color(group, QPalette::Highlight),
                   pal.color(group, QPalette::HighlightedText), pal.color(group, QPalette::Dark));

    // Text starts at 30 px and gets the width less 34, the same for both lines.
    const int left = 4 + kBox + kBoxGap;
    const int textWidth = width() - left - 4;
    const QFontMetrics titleMetrics = fontMetrics();
    const QFont small = subtitleFont();
    const QFontMetrics subtitleMetrics(small);
    // Centres title and subtitle together as one block.
    const int top = (height() - titleMetrics.height() - subtitleMetrics.height()) / 2;
    painter.setPen(pal.color(group, QPalette::WindowText));
    painter.drawText(QRect(left, top, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(small);
    painter.setPen(pal.color(group, QPalette::PlaceholderText));
    painter.drawText(QRect(left, top + titleMetrics.height(), textWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, textWidth));
}

} // namespace formloom
