#pragma once
// The home view's icons, drawn as outlines on a 24-unit grid so they stay sharp at any size.
#include <QColor>
#include <QRectF>

class QPainter;

namespace formloom {

enum class ShellIcon {
    home,          // a house
    newTemplate,   // a note with a plus
    openFolder,    // an open folder
    foldedMap,     // a folded map
    transform,     // two arrows turning one format into another
    settings,      // a gear
    clock,
    document,
    moreVertical,  // three dots
    rocket,
    openBook,
    info,
    openInNew,     // a box with an arrow leaving it
    plus,
    folder,
};

// Paints `icon` in `color` into the square centred in `box`.
void paintShellIcon(QPainter& painter, ShellIcon icon, const QRectF& box, const QColor& color);

} // namespace formloom
