#pragma once
// The menu of the map's basemap button: the basemaps in menu order, a check mark in the
// theme's primary colour before the current one. It floats over the map view, opens
// under the button without animation, and closes on a choice, on Escape and on a press
// outside it and the button.
#include "map_view/viewer_basemap.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace formloom {
struct ColorScheme;
}

namespace formloom {

// The card of the basemap button and of its menu: the surface colour, `overlay` over it
// when given (a hovered or pressed button), and the outline, filling `area`.
void paintBasemapCard(QPainter& painter, const QRect& area, const ColorScheme& scheme,
                      std::optional<QColor> overlay = std::nullopt);

class BasemapMenu : public QWidget {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 36;

    // A closed menu over `view`; `onChosen` hears every choice.
    BasemapMenu(QWidget* view, std::function<void(ViewerBasemap)> onChosen);
    ~BasemapMenu() override;

    // Opens under `anchor` (a widget of the view), right edges aligned, marking `current`.
    void openBelow(QWidget* anchor, ViewerBasemap current);
    void close();
    bool isOpen() const { return isVisible(); }
    ViewerBasemap current() const { return current_; }
    // The row of `basemap` in the menu's own coordinates.
    QRect rowRect(ViewerBasemap basemap) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int rowAt(QPoint position) const;

    std::function<void(ViewerBasemap)> onChosen_;
    QPointer<QWidget> anchor_;
    ViewerBasemap current_ = ViewerBasemap::none;
    int hovered_ = -1;
};

} // namespace formloom
