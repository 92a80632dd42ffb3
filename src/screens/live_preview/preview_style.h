#pragma once
// Small helpers for the look of the live preview's widgets.
#include <QColor>
#include <QFont>

class QWidget;

namespace formloom::live_preview {

// Gives `widget` its font at `size` logical pixels (rounded) and `weight`.
void setPixelFont(QWidget* widget, double size, QFont::Weight weight = QFont::Normal);
// Makes `widget` draw its text in `color`.
void setTextColor(QWidget* widget, const QColor& color);
// `color` at `opacity` (0 to 1).
QColor faded(QColor color, double opacity);

} // namespace formloom::live_preview
