#pragma once
// The one icon set of every screen, drawn by our own code as vector paths on a 24-unit grid,
// so the icons are sharp at every size and pixel ratio and take any colour. An icon can come
// in several styles: the same shape outlined 2 units wide (regular), outlined more finely
// with softer corners (light), or solid (filled). An icon asked for in a style it has no
// drawing of is drawn in its regular style, else its light one, else its filled one.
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
    convert,       // two arrows in opposite directions, one format into another
    settings,      // a gear
    clock,         // a clock face
    document,      // a sheet with a folded corner and two lines of text
    rocket,        // a rocket
    openBook,      // an open book
    info,          // an "i" in a circle
    openInNew,     // a box with an arrow leaving it
    folder,        // a closed folder
    reset,         // a circular arrow
    bug,           // a bug: body, head, six legs and two feelers
    edit,          // a pencil
    arrowBack,     // an arrow pointing left
    blocked,       // a circle struck through
    desktop,       // a screen on a stand
    eye,           // an open eye
    fullscreen,    // four arrows pointing to the corners
    tune,          // three slider tracks with their knobs
    fileEdit,      // a sheet with a pen over its corner
    share,         // three joined dots
    search,        // a magnifying glass
    chevronLeft,   // an arrow head pointing left
    layers,        // a stack of three sheets
};

// The last icon, for going through all of them.
inline constexpr Icon kLastIcon = Icon::layers;

enum class IconStyle {
    regular, // outlines 2 units wide; details filled
    light,   // outlines 1.8 units wide on rounder shapes: the home view's look
    filled,  // solid shapes
};

// Draws `icon` in `style` scaled into `box` (kept square, centred) in `color`.
void paintIcon(QPainter& painter, Icon icon, const QRectF& box, const QColor& color,
               IconStyle style = IconStyle::regular);

// The icon as a square pixmap of `size` logical pixels.
QPixmap iconPixmap(Icon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0,
                   IconStyle style = IconStyle::regular);

// The icon for Qt's own widgets, drawn in `normal` and, when disabled, in `disabled`.
QIcon makeIcon(Icon icon, const QColor& normal, const QColor& disabled, IconStyle style = IconStyle::regular);

} // namespace formloom
