#pragma once
// The menu of the map's basemap button: the basemaps in menu order, a check mark in the
// theme's primary colour before the current one. It is one of the program's floating menus
// over the map view: it opens under the button without animation, right edges aligned, and
// closes on a choice, on Escape and on a press outside it and the button; presses on it
// never reach the map, and the arrow keys with Enter choose a row as a click does.
#include "map_view/viewer_basemap.h"
#include "widgets/menu_panel.h"

#include <QColor>

#include <functional>
#include <optional>

class QPainter;

namespace formloom {
struct ColorScheme;
}

namespace formloom {

// The card of the basemap button: the surface colour, `overlay` over it when given (a
// hovered or pressed button), and the outline, filling `area`.
void paintBasemapCard(QPainter& painter, const QRect& area, const ColorScheme& scheme,
                      std::optional<QColor> overlay = std::nullopt);

class BasemapMenu : public MenuPanel {
    Q_OBJECT

public:
    // A closed menu over `view`; `onChosen` hears every choice.
    BasemapMenu(QWidget* view, std::function<void(ViewerBasemap)> onChosen);

    // Opens under `anchor` (a widget of the view), right edges aligned, marking `current`.
    void openBelow(QWidget* anchor, ViewerBasemap current);
    // The basemap whose row is checked.
    ViewerBasemap current() const;
    // The row of `basemap` in the menu's own coordinates.
    QRect rowRect(ViewerBasemap basemap) const;
};

} // namespace formloom
