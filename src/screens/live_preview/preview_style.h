#pragma once
// Small helpers for the look of the live preview's widgets.
#include "widgets/icons.h"

#include <QColor>
#include <QFont>
#include <QIcon>

class QWidget;

namespace formloom::live_preview {

// Gives `widget` its font at `size` logical pixels (fractions kept) and `weight`.
void setPixelFont(QWidget* widget, double size, QFont::Weight weight = QFont::Normal);
// Makes `widget` draw its text in `color`.
void setTextColor(QWidget* widget, const QColor& color);
// `color` at `opacity` (0 to 1).
QColor faded(QColor color, double opacity);
// `icon` in `style` for a button, drawn at twice its `size` so that it stays sharp on dense
// screens (Qt derives its disabled look).
QIcon buttonIcon(Icon icon, IconStyle style, const QColor& color, int size = 24);
// The ratio the preview's icons are drawn at.
inline constexpr qreal kIconPixelRatio = 2.0;

} // namespace formloom::live_preview
