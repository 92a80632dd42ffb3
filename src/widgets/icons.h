#pragma once
// Icons drawn by our own code as vector paths on a 24-unit grid, so they are sharp at every
// size and pixel ratio and take any colour. Outline icons are stroked 2 units wide with
// round caps and joins; a few details are filled.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace formloom {

enum class Icon {
    home,          // a house
    phone,         // a smartphone
    map,           // a folded map
    checkMark,     // a tick
    chevronRight,  // an arrow head pointing right
    chevronDown,   // an arrow head pointing down
    newDocument,   // a document with a plus
    openFolder,    // an open folder
    save,          // a disk
    addLocation,   // a map pin with a plus
    addBox,        // a box with a plus
    upload,        // an arrow up out of a tray
    warning,       // a triangle with an exclamation mark
    plus,          // a plus sign
    dragHandle,    // six dots in two columns, the grip of a draggable row
    trash,         // a waste bin with a lid
    close,         // a cross
    dragLines,     // two horizontal bars, the grip of a row in a tree
    signal,        // the rising bars of a phone's signal strength
    locationFix,   // a location-fix crosshair
    battery,       // an upright battery
    pentagon,      // a pentagon, polygon geometry
    polyline,      // a broken line through three bends, line geometry
    mapPin,        // a map pin, point geometry
    moreVertical,  // three dots one above the other
    textFields,    // a large and a small "T", an empty form
    visibilityOff, // an eye crossed out
    lock,          // a padlock
    number123,     // the digits "123"
    numbers,       // a number sign
    calendar,      // a calendar sheet
    camera,        // a photo camera
    videoCamera,   // a video camera
    arrowDropDown, // the small triangle of a drop-down
    formLayout,    // three tiles and a plus, an empty designer
};

// Draws `icon` scaled into `box` (kept square, centred) in `color`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color);

// The icon as a square pixmap of `size` logical pixels.
QPixmap iconPixmap(Icon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);

// The icon for Qt's own widgets, drawn in `normal` and, when disabled, in `disabled`.
QIcon makeIcon(Icon icon, const QColor& normal, const QColor& disabled);

} // namespace formloom
