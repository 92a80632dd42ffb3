/*
 * Paints a tab bar whose tabs share the bar's width, each title centred in the primary or muted
 * text colour. The selected title is demi-bold, with a highlight-coloured line along the tab's
 * bottom and a light tint while the bar has focus.
 */
#include "widgets/underline_tab_bar.h"

#include "app/app_theme.h"

#include <QPainter>

#include <algorithm>

namespace formloom {

namespace {
constexpr int kTabHeight = 40;
constexpr int kTitlePadding = 16;
} // namespace

UnderlineTabBar::UnderlineTabBar(QWidget* parent) : QTabBar(parent)
{
    setExpanding(true);
    setDrawBase(false);
}

QFont UnderlineTabBar::titleFont(bool selected) const
{
    QFont font = this->font();
    font.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return font;
}

QSize UnderlineTabBar::tabSizeHint(int index) const
{
    // Room for the heavier title, so that a tab keeps its size when it is selected.
    const int title = QFontMetrics(titleFont(true)).horizontalAdvance(tabText(index));
    // For example, a title 60 px wide at demi-bold gives a 92 px tab, at least 40 px tall or the
    // font height plus 16.
    return QSize(title + 2 * kTitlePadding, std::max(kTabHeight, fontMetrics().height() + 16));
}

void UnderlineTabBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    for (int i = 0; i < count(); ++i) {
        const QRect tab = tabRect(i);
        const bool selected = i == currentIndex();
        if (selected && hasFocus()) {
            QColor focus = pal.color(QPalette::Highlight);
            focus.setAlphaF(0.10f);
            painter.fillRect(tab, focus);
        }
        const QFont font = titleFont(selected);
        painter.setFont(font);
        painter.setPen(pal.color(selected ? text_role::primary : text_role::muted));
        // Titles keep half the padding on each side and stay above the indicator line, and are
        // elided when the tab is narrower.
        const QRect title = tab.adjusted(kTitlePadding / 2, 0, -kTitlePadding / 2, -kIndicatorHeight);
        painter.drawText(title, Qt::AlignCenter, QFontMetrics(font).elidedText(tabText(i), Qt::ElideRight, title.width()));
        if (selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(pal.color(QPalette::Highlight));
            // tab.bottom() is the last pixel row, so bottom() + 1 minus the height puts the line
            // flush with the tab's lower edge.
            const QRectF line(tab.left(), tab.bottom() + 1 - kIndicatorHeight, tab.width(), kIndicatorHeight);
            painter.drawRoundedRect(line, 1.5, 1.5);
        }
    }
}

} // namespace formloom
