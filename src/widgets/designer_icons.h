#pragma once
// The icons of the designer's explorer and canvas, drawn by our own code (no icon theme is
// assumed on the machine): each is laid out on a 24 × 24 grid and scaled to its rectangle.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace formloom {

enum class DesignerIcon {
    add,             // a plus sign
    chevronRight,    // an arrow pointing right
    chevronDown,     // an arrow pointing down
    dragHandle,      // two horizontal bars, the handle of a reorderable row
    dragIndicator,   // two columns of three dots
    signal,          // the bars of a phone's signal strength
    locationFix,     // a location-fix crosshair
    battery,         // an upright battery
    pentagon,        // polygon geometry
    polyline,        // line geometry
    mapPin,          // point geometry
    moreVertical,    // three dots one above the other
    textFields,      // a large "T" with a text line, the empty form
    save,            // a diskette
    visibilityOff,   // an eye crossed out
    lock,            // a padlock
    number123,       // the digits "123"
    numbers,         // a number sign
    calendar,        // a calendar sheet
    camera,          // a photo camera
    videoCamera,     // a video camera
    arrowDropDown,   // the small triangle of a drop-down
    formLayout,      // three tiles and a plus, the empty designer
    addLocation,     // a map pin with a plus, the missing feature
};

// Draws `icon` in `color`, centred in `rect` at the largest square that fits.
void paintDesignerIcon(QPainter& painter, DesignerIcon icon, const QRectF& rect, const QColor& color);

// The icon as a QIcon of `size` logical pixels (drawn at the device's pixel ratio).
QIcon designerIcon(DesignerIcon icon, const QColor& color, int size = 24);

// A small widget that shows one icon in a colour; a tooltip may be set on it as on any widget.
class IconView : public QWidget {
    Q_OBJECT
public:
    IconView(DesignerIcon icon, int size, QWidget* parent = nullptr);

    // Changes the icon shown.
    void setIcon(DesignerIcon icon);
    DesignerIcon icon() const { return icon_; }
    // Draws in `color` from now on; an invalid colour follows the palette's text colour.
    void setColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DesignerIcon icon_;
    int size_;
    QColor color_;
};

} // namespace formloom
