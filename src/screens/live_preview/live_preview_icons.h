#pragma once
// The icons of the live preview, drawn with QPainter on a 24-unit grid in one colour.
#include <QColor>
#include <QIcon>
#include <QPixmap>

class QPainter;
class QRectF;

namespace formloom::live_preview {

enum class PreviewIcon {
    home,
    reset,
    debuggerFilled,
    debuggerOutlined,
    design,
    back,
    lock,
    blocked,
    calendar,
    camera,
    videoCamera,
    save,
};

// Draws `icon` in `color`, scaled into `bounds`.
void paintPreviewIcon(QPainter& painter, PreviewIcon icon, const QRectF& bounds, const QColor& color);
// `icon` as a pixmap of `size` logical pixels at `devicePixelRatio`.
QPixmap previewPixmap(PreviewIcon icon, const QColor& color, int size, qreal devicePixelRatio = 2.0);
// `icon` as an icon for buttons (Qt derives its disabled look).
QIcon previewIcon(PreviewIcon icon, const QColor& color, int size = 24);

} // namespace formloom::live_preview
