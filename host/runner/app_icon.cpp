#include "host/runner/app_icon.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>

namespace formloom::host {

namespace {

constexpr int kSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};

// A folded map of three panels on a green tile, drawn in a 16-unit square.
QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2E, 0x7D, 0x32));
    painter.drawRoundedRect(QRectF(0, 0, 16, 16), 3.5, 3.5);

    // The folds zigzag along the top and bottom edges; the middle panel is shaded.
    const QPointF top[] = {{3, 5}, {6.33, 4}, {9.67, 5}, {13, 4}};
    const QPointF bottom[] = {{3, 12}, {6.33, 11}, {9.67, 12}, {13, 11}};
    const QColor panels[] = {QColor(0xFF, 0xFF, 0xFF), QColor(0xC8, 0xE6, 0xC9), QColor(0xFF, 0xFF, 0xFF)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(panels[i]);
        painter.drawPolygon(QPolygonF{top[i], top[i + 1], bottom[i + 1], bottom[i]});
    }
    // A location mark on the middle panel.
    painter.setBrush(QColor(0x2E, 0x7D, 0x32));
    painter.drawEllipse(QPointF(8, 7.6), 1.3, 1.3);
    return pixmap;
}

} // namespace

QIcon AppIcon()
{
    QIcon icon;
    for (const int size : kSizes)
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace formloom::host
