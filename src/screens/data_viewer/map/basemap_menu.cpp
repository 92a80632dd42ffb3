/*
 * Paints the shared rounded card and runs the basemap menu. The constructor adds one checkable
 * entry per entry of kViewerBasemaps, in that order. openBelow checks the current basemap before
 * showing the menu under its anchor, and current() and rowRect() read the entries back. Entries
 * are looked up by casting a basemap to int, so each enum value must equal its position in
 * kViewerBasemaps.
 */
#include "screens/data_viewer/map/basemap_menu.h"

#include "app/app_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace formloom {

namespace {

constexpr int kCornerRadius = 8;

} // namespace

void paintBasemapCard(QPainter& painter, const QRect& area, const ColorScheme& s, std::optional<QColor> overlay)
{
    QPainterPath card;
    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it stays sharp.
    card.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius, kCornerRadius);
    painter.fillPath(card, s.surfaceContainer);
    if (overlay)
        painter.fillPath(card, *overlay);
    painter.setPen(QPen(s.outlineVariant, 1));
    painter.drawPath(card);
}

BasemapMenu::BasemapMenu(QWidget* view, std::function<void(ViewerBasemap)> onChosen) : MenuPanel(view)
{
    for (const ViewerBasemap basemap : kViewerBasemaps) {
        MenuEntry* row = addEntry(viewerBasemapLabel(basemap));
        row->setCheckable(true);
        row->setPrimaryCheckMark(true);
        // onChosen is tested at each choice, so a null callback makes choosing do nothing.
        connect(row, &MenuEntry::chosen, this, [onChosen, basemap] {
            if (onChosen)
                onChosen(basemap);
        });
    }
}

void BasemapMenu::openBelow(QWidget* anchor, ViewerBasemap current)
{
    for (const ViewerBasemap basemap : kViewerBasemaps)
        entries()[static_cast<int>(basemap)]->setChecked(basemap == current);
    setAnchor(anchor);
    // Aligns the menu's right edge with the anchor.
    MenuPanel::openBelow(anchor, Qt::AlignRight);
}

ViewerBasemap BasemapMenu::current() const
{
    for (const ViewerBasemap basemap : kViewerBasemaps) {
        if (entries()[static_cast<int>(basemap)]->isChecked())
            return basemap;
    }
    // Returned when no entry is checked, for example before the first openBelow.
    return ViewerBasemap::none;
}

QRect BasemapMenu::rowRect(ViewerBasemap basemap) const
{
    return entries()[static_cast<int>(basemap)]->geometry();
}

} // namespace formloom
