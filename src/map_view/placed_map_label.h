#pragma once
// One label a map pass has placed, waiting to be drawn: what it says, in which layer's
// label look, where its text box is centred and how it is turned, and the rectangle it
// keeps other labels out of. A pass places all of a frame's labels first, while it draws the
// features, and draws the list after the last feature, so no feature ever covers a label.
#include "map_view/map_rect.h"
#include "models/map_compiler_models.h"

#include <QPointF>
#include <QString>

namespace formloom {

struct PlacedMapLabel {
    // The text as drawn (trimmed for the labels of point symbols).
    QString text;
    // The label settings of the label's layer; they outlive the pass that placed it.
    const MapLayerLabels* labels = nullptr;
    // The centre of the text box in logical pixels, and its turn (clockwise on the screen).
    QPointF centre;
    double angleRadians = 0.0;
    MapRect reserved;
};

} // namespace formloom
