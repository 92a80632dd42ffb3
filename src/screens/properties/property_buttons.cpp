/*
 * Makes the property panels' small tool buttons, with icons drawn by code instead of loaded from
 * files. drawnIcon strokes a plus, cross or trash can onto a transparent 48-pixel pixmap at device
 * pixel ratio 2, so its 24-unit grid maps onto 48 physical pixels. Both factories take the icon
 * colour from the parent's palette once, at creation, and route clicks through withClick.
 */
#include "screens/properties/property_buttons.h"

#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace formloom {

namespace {

// Icons on a 24-unit grid, stroked 2 units wide.
QIcon drawnIcon(PropertyButtonIcon kind, const QColor& color)
{
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins soften the ends and corners of the 2-unit strokes.
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath path;
    // There is no default case: a value outside the three enumerators yields an empty transparent
    // icon.
    switch (kind) {
    case PropertyButtonIcon::plus:
        path.moveTo(12, 5);
        path.lineTo(12, 19);
        path.moveTo(5, 12);
        path.lineTo(19, 12);
        break;
    case PropertyButtonIcon::cross:
        path.moveTo(6, 6);
        path.lineTo(18, 18);
        path.moveTo(18, 6);
        path.lineTo(6, 18);
        break;
    case PropertyButtonIcon::trash:
        path.moveTo(4, 7);
        path.lineTo(20, 7);
        path.moveTo(9, 7);
        path.lineTo(9, 4);
        path.lineTo(15, 4);
        path.lineTo(15, 7);
        path.moveTo(6, 7);
        path.lineTo(7, 20);
        path.lineTo(17, 20);
        path.lineTo(18, 7);
        path.moveTo(10, 11);
        path.lineTo(10, 16);
        path.moveTo(14, 11);
        path.lineTo(14, 16);
        break;
    }
    painter.drawPath(path);
    return QIcon(pixmap);
}

QAbstractButton* withClick(QToolButton* button, std::function<void()> onClick)
{
    // The button is the connection's context, so the lambda goes with it. An empty onClick is
    // ignored.
    QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] {
        if (onClick)
            onClick();
    });
    return button;
}

} // namespace

QAbstractButton* makePropertyTextButton(const QString& text, bool plus, bool outlined, std::function<void()> onClick,
                                        QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(!outlined);
    // Only the plus variant shows an icon; the rest are text only.
    button->setToolButtonStyle(plus ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonTextOnly);
    if (plus)
        button->setIcon(drawnIcon(PropertyButtonIcon::plus, parent->palette().color(QPalette::Highlight)));
    return withClick(button, std::move(onClick));
}

QAbstractButton* makePropertyIconButton(PropertyButtonIcon icon, const QString& tooltip,
                                        std::function<void()> onClick, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIcon(drawnIcon(icon, parent->palette().color(QPalette::PlaceholderText)));
    // Icons show at 18 logical pixels, scaled down from the 24-unit drawing.
    button->setIconSize(QSize(18, 18));
    return withClick(button, std::move(onClick));
}

} // namespace formloom
