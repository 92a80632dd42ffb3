#pragma once
// Colours of the map's layers and labels from their colour texts.
#include <QColor>
#include <QStringView>

namespace formloom {

// The colour of a colour text: its first "#" removed, six hexadecimal digits read as an
// opaque colour, any other hexadecimal text (at most 16 digits) as AARRGGBB in its low 32
// bits; anything unreadable gives opaque #2563EB.
QColor parseColor(QStringView text);

// The colour of a layer colour text with its alpha replaced by `alpha` (clamped into
// [0, 1]; a NaN counts as 0).
QColor layerColor(QStringView text, double alpha);

} // namespace formloom
