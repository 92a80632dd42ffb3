/*
 * A LayerPanelRow lays out a check box, a GeometryIconView, a two-line text block and a menu
 * button, and paints its own rounded background. showLayer copies a layer's serial, visibility,
 * icon, name and summary into these widgets. When the selection changes, it animates highlight_
 * between 0 and 1 over 120 ms, and paintEvent uses highlight_ to blend the fill and the border.
 * User actions leave through Actions: the check box's clicked signal, a left-button release over
 * the text block, and the menu button's click. The row accepts mouse presses itself so that the
 * matching release comes back to it.
 */
#include "screens/data_viewer/panels/layer_panel_row.h"

#include "app/app_theme.h"
#include "controllers/attribute_table_text.h"
#include "controllers/geometry_icon_kind.h"
#include "screens/data_viewer/map_color.h"
#include "screens/data_viewer/panels/geometry_icon_view.h"
#include "screens/data_viewer/panels/panel_colors.h"
#include "widgets/elided_label.h"
#include "widgets/icons.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace formloom {

namespace {

// The gap under each row.
constexpr int kRowGap = 7;

// Interpolates each channel, alpha included, on a straight line: t = 0 gives from and t = 1 gives
// to. Example: red going from 0.2 to 0.6 at t = 0.25 gives 0.2 + 0.4 × 0.25 = 0.3.
QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

// The label ignores the mouse, so presses on it reach the row, where they can start a drag or
// select the layer.
ElidedLabel* textLine(QWidget* parent, double size, QFont::Weight weight, double opacity)
{
    auto* label = new ElidedLabel(QString(), parent);
    label->setFontStyle(size, weight);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, withOpacity(Qt::white, opacity));
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

LayerPanelRow::LayerPanelRow(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions))
{
    auto* layout = new QHBoxLayout(this);
    // The bottom margin includes kRowGap, so the gap lies inside the row. paintEvent leaves that
    // strip unpainted, so it shows as space between rows.
    layout->setContentsMargins(6, 6, 4, 6 + kRowGap);
    layout->setSpacing(8);

    visibility_ = new QCheckBox(this);
    visibility_->setCursor(Qt::ArrowCursor);
    // Sets the box's colours to the panel colour, with white marks and an accent highlight, so it
    // matches the dark panel.
    QPalette boxPalette = visibility_->palette();
    boxPalette.setColor(QPalette::Base, QColor(panel_colors::kPanel));
    boxPalette.setColor(QPalette::Window, QColor(panel_colors::kPanel));
    boxPalette.setColor(QPalette::Text, Qt::white);
    boxPalette.setColor(QPalette::WindowText, Qt::white);
    boxPalette.setColor(QPalette::Highlight, QColor(panel_colors::kAccent));
    boxPalette.setColor(QPalette::Button, QColor(panel_colors::kPanel));
    visibility_->setPalette(boxPalette);
    // clicked is emitted only for the user's own clicks, not for setChecked, so showLayer's update
    // is never reported back as a change.
    connect(visibility_, &QCheckBox::clicked, this, [this](bool checked) {
        if (actions_.onVisibilityChanged)
            actions_.onVisibilityChanged(checked);
    });
    layout->addWidget(visibility_);

    icon_ = new GeometryIconView(17, this);
    layout->addWidget(icon_);

    text_ = new QWidget(this);
    // The text block lets the mouse through to the row; mouseReleaseEvent tests the block's
    // geometry to decide whether a click selects the layer.
    text_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* lines = new QVBoxLayout(text_);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    name_ = textLine(text_, 12, QFont::DemiBold, 1.0);
    summary_ = textLine(text_, 10, QFont::Normal, 0.54);
    lines->addWidget(name_);
    lines->addWidget(summary_);
    layout->addWidget(text_, 1);

    menu_ = new QToolButton(this);
    menu_->setAutoRaise(true);
    menu_->setStyleSheet(QString::fromLatin1(panel_colors::kIconButtonStyle));
    menu_->setCursor(Qt::ArrowCursor);
    menu_->setToolTip(QStringLiteral("Layer options"));
    menu_->setIcon(makeIcon(Icon::moreVertical, withOpacity(Qt::white, 0.7), withOpacity(Qt::white, 0.3)));
    menu_->setIconSize(QSize(18, 18));
    connect(menu_, &QToolButton::clicked, this, [this] {
        if (actions_.onMenu)
            actions_.onMenu();
    });
    layout->addWidget(menu_);
}

// The values are rewritten on every call, but the highlight animation runs only when the selection
// changes. The summary reads as the geometry type, a bullet, the formatted count and "features".
void LayerPanelRow::showLayer(const MapLayerSource& layer, bool selected)
{
    serial_ = layer.serial();
    visibility_->setChecked(layer.visible);
    icon_->setIcon(geometryIconKind(layer.geometryType), parseColor(layer.style.strokeColor));
    name_->setText(layer.name);
    summary_->setText(layer.geometryType + QStringLiteral("  •  ") + formatFeatureCount(layer.featureCount()) +
                      QStringLiteral(" features"));
    // An unchanged selection leaves any running animation alone.
    if (selected == selected_)
        return;
    selected_ = selected;
    // A change of mind part way takes over from where the look is now.
    if (animation_)
        animation_->stop();
    auto* animation = new QVariantAnimation(this);
    animation_ = animation;
    animation->setDuration(120);
    // Starting from the current highlight_ means a reversal at 0.4 animates from 0.4 back to 0
    // instead of jumping.
    animation->setStartValue(highlight_);
    animation->setEndValue(selected ? 1.0 : 0.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toDouble();
        update();
    });
    // With DeleteWhenStopped the animation deletes itself when it ends or is stopped, and
    // animation_ then becomes null.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

bool LayerPanelRow::isLayerVisible() const
{
    return visibility_->isChecked();
}

QString LayerPanelRow::name() const
{
    return name_->text();
}

QString LayerPanelRow::summary() const
{
    return summary_->text();
}

QColor LayerPanelRow::iconColor() const
{
    return icon_->color();
}

QWidget* LayerPanelRow::textBlock() const
{
    return text_;
}

void LayerPanelRow::mousePressEvent(QMouseEvent* event)
{
    // Taken, so the release comes here (the panel's column watches the drag).
    event->accept();
}

// The position is in row coordinates, as is the geometry of text_, its child. Clicks on the check
// box and the menu button are handled by those widgets.
void LayerPanelRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && text_->geometry().contains(event->position().toPoint()) &&
        actions_.onSelected)
        actions_.onSelected();
}

// The box is inset half a pixel so the 1-px border falls on pixel centres, and it stops kRowGap
// short of the bottom. The row is painted in three passes: an opaque panel fill, a white overlay
// scaled by highlight_, and the border.
void LayerPanelRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kRowGap);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(panel_colors::kPanel));
    painter.drawRoundedRect(box, 8, 8);
    // The selected look lays white at 7.5 % over the panel colour.
    painter.setBrush(withOpacity(Qt::white, 0.075 * highlight_));
    painter.drawRoundedRect(box, 8, 8);
    painter.setBrush(Qt::NoBrush);
    // At highlight 0 the border is kBorder; at highlight 1 it is the accent colour at 0.38
    // opacity.
    painter.setPen(
        QPen(blend(QColor(panel_colors::kBorder), withOpacity(QColor(panel_colors::kAccent), 0.38), highlight_), 1));
    painter.drawRoundedRect(box, 8, 8);
}

} // namespace formloom
