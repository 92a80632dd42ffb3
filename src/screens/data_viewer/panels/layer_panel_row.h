#pragma once
// One row of the layer panel: visibility check box, geometry icon in the layer's stroke
// colour, name and summary, and the menu button. It shows a layer's values and reports the
// user's actions to the panel; it keeps the serial of the layer it shows.
#include "models/map_compiler_models.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QVariantAnimation;
class QToolButton;

namespace formloom {

class ElidedLabel;
class GeometryIconView;

class LayerPanelRow : public QWidget {
public:
    struct Actions {
        std::function<void(bool visible)> onVisibilityChanged;
        std::function<void()> onSelected;
        std::function<void()> onMenu;
    };

    LayerPanelRow(Actions actions, QWidget* parent = nullptr);
    void setActions(Actions actions) { actions_ = std::move(actions); }

    // Shows `layer`, highlighted while `selected`.
    void showLayer(const MapLayerSource& layer, bool selected);

    std::uint64_t layerSerial() const { return serial_; }
    bool isSelected() const { return selected_; }
    bool isLayerVisible() const;
    QString name() const;
    QString summary() const;
    QColor iconColor() const;
    // The check box, the text block a click on which selects, and the menu button.
    QCheckBox* visibilityBox() const { return visibility_; }
    QWidget* textBlock() const;
    QToolButton* menuButton() const { return menu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A release over the text block selects the layer (a drag's release never gets here).
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Actions actions_;
    std::uint64_t serial_ = 0;
    bool selected_ = false;
    // How far the row has gone into its selected look, animated over 120 ms.
    double highlight_ = 0;
    QPointer<QVariantAnimation> animation_;
    QCheckBox* visibility_;
    GeometryIconView* icon_;
    QWidget* text_;
    ElidedLabel* name_;
    ElidedLabel* summary_;
    QToolButton* menu_;
};

} // namespace formloom
