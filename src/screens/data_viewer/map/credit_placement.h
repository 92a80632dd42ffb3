#pragma once
// Where a map view's credit line goes: in the bottom-right corner, 12 from the right and 8
// from the bottom edge, moved left past every button that lies over the map there, or up
// past them when the view is too narrow for that.
#include <QPoint>
#include <QRect>
#include <QSize>

#include <span>

namespace formloom {

// The top-left corner of a credit of `credit` size in a view of `view` size that keeps a
// small gap from each of `buttons` (in the view's coordinates).
QPoint creditPosition(QSize view, QSize credit, std::span<const QRect> buttons);

} // namespace formloom
