/*
 * Turns the window size alone into every home-view size and place, with no state kept. homeMetrics
 * clamps shares of W and H; homeGeometry places the sidebar, content, dotted world, header, mark,
 * cards and panels from those metrics; recentColumnWidths splits a recent-list row.
 */
#include "screens/shell/app_shell_layout.h"

#include <algorithm>

namespace formloom {

namespace {
// The dotted world starts this share of W in from the content area's left edge and stops
// this far from its right and top edges; it is this many header heights high.
constexpr double kWorldLeftShare = 0.2;
constexpr double kWorldInset = 8.0;
constexpr double kWorldHeightShare = 1.12;
} // namespace

double clampedShare(double factor, double value, double low, double high)
{
    // std::clamp needs low ≤ high, which holds for every bound used here. Example: at W = 1200,
    // 0.132 × 1200 = 158.4, which is raised to 194.
    return std::clamp(factor * value, low, high);
}

HomeMetrics homeMetrics(const QSizeF& size)
{
    const double w = size.width();
    const double h = size.height();
    HomeMetrics m;
    m.sidebarWidth = clampedShare(0.132, w, 194, 232);
    m.infoPanelWidth = clampedShare(0.178, w, 238, 286);
    m.outerMargin = clampedShare(0.018, w, 22, 32);
    m.bottomMargin = 0.75 * m.outerMargin;
    m.gap = clampedShare(0.011, w, 14, 20);
    m.headerHeight = clampedShare(0.19, h, 150, 194);
    m.cardRowHeight = clampedShare(0.178, h, 154, 190);
    m.markSide = 0.62 * m.headerHeight;
    m.markGap = 0.75 * m.gap;
    m.productNameSize = clampedShare(0.022, w, 30, 39);
    m.programNameSize = clampedShare(0.017, w, 23, 31);
    m.editionLineSize = clampedShare(0.009, w, 12.5, 16);
    return m;
}

HomeGeometry homeGeometry(const QSizeF& size)
{
    const HomeMetrics m = homeMetrics(size);
    const double w = size.width();
    const double h = size.height();
    auto nonNegative = [](double v) { return std::max(v, 0.0); };
    HomeGeometry g;
    // The sidebar is capped at the view's width, so content gets zero width rather than a negative
    // width in a very narrow view.
    g.sidebar = QRectF(0, 0, std::min(m.sidebarWidth, w), h);
    g.content = QRectF(g.sidebar.right(), 0, nonNegative(w - g.sidebar.width()), h);

    // The share is of the whole width W, not of the content width.
    const double worldLeft = g.content.left() + kWorldLeftShare * w;
    g.dottedWorld = QRectF(worldLeft, kWorldInset, nonNegative(g.content.right() - kWorldInset - worldLeft),
                           kWorldHeightShare * m.headerHeight);

    const double c = m.outerMargin;
    const double left = g.content.left() + c;
    const double innerWidth = nonNegative(g.content.width() - 2 * c);
    g.header = QRectF(left, c, innerWidth, m.headerHeight);
    g.mark = QRectF(left, c + (m.headerHeight - m.markSide) / 2.0, m.markSide, m.markSide);
    const double textLeft = g.mark.right() + m.markGap;
    g.headerText = QRectF(textLeft, c, nonNegative(g.header.right() - textLeft), m.headerHeight);

    // The card row and the info panel both start right under the header; the header is inset by c
    // from the top.
    const double rowTop = g.header.bottom();
    const double rowHeight = nonNegative(h - m.bottomMargin - rowTop);
    const double columnWidth = nonNegative(innerWidth - m.gap - m.infoPanelWidth);
    // Three cards with two gaps share the column left of the info panel. For example, innerWidth
    // 1000, gap 14 and info width 238 give column 748 and cards (748 − 28) / 3 = 240.
    const double cardWidth = nonNegative((columnWidth - 2 * m.gap) / 3.0);
    const double cardHeight = std::min(m.cardRowHeight, rowHeight);
    for (int i = 0; i < 3; ++i)
        g.cards[i] = QRectF(left + i * (cardWidth + m.gap), rowTop, cardWidth, cardHeight);
    // The recent panel starts a full card row plus a gap below the header, even when cardHeight
    // was cut to a smaller rowHeight.
    const double recentTop = rowTop + m.cardRowHeight + m.gap;
    g.recentPanel = QRectF(left, recentTop, columnWidth, nonNegative(h - m.bottomMargin - recentTop));
    g.infoPanel = QRectF(left + columnWidth + m.gap, rowTop, std::min(m.infoPanelWidth, innerWidth), rowHeight);
    return g;
}

// Example: width 560, menu 36 and spacing 12 leave room 488 and share about 44.4, giving 177.5 :
// 88.7 : 221.8. If openedWidth is 150, 61.3 is missing; it is taken from the last column, which
// drops to 160.5.
std::array<double, 3> recentColumnWidths(double width, double menuWidth, double spacing, double openedWidth)
{
    const double room = std::max(width - menuWidth - 3 * spacing, 0.0);
    const double share = room / 11.0;
    std::array<double, 3> w = {4 * share, 2 * share, 5 * share};
    // Capping the need at room keeps the three widths summing to room. Since missing ≤ w[0] +
    // w[2], the first column never goes below zero.
    double missing = std::min(openedWidth, room) - w[1];
    if (missing <= 0)
        return w;
    w[1] += missing;
    const double fromPath = std::min(missing, w[2]);
    w[2] -= fromPath;
    w[0] -= missing - fromPath;
    return w;
}

} // namespace formloom
