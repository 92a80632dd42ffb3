#pragma once
// The Data Viewer's layer panel: a header with the number of layers and one row per layer
// in the screen's order. A row is dragged from anywhere on it to reorder the layers; its
// check box switches the layer's visibility, a click on its text selects the layer and its
// menu button opens the layer menu. The panel holds no state of its own: the screen hands
// it the layer list and the selection after every change and hears the user's actions
// through the callbacks, identifying layers by serial.
#include "models/map_compiler_models.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QLabel;
class QScrollArea;

namespace formloom {

class MenuPanel;
class ReorderableColumn;
class LayerPanelRow;

class LayerPanel : public QWidget {
public:
    // The menu entries' values, in menu order.
    static const QStringList& layerMenuValues();

    struct Callbacks {
        // A row was dropped: its old position and the insertion position counted before it
        // was taken out (moveLayer applies it).
        std::function<void(int oldIndex, int newIndex)> onReorder;
        // The row's check box was flipped.
        std::function<void(std::uint64_t layerSerial, bool visible)> onVisibilityChanged;
        // The row's text was clicked.
        std::function<void(std::uint64_t layerSerial)> onLayerSelected;
        // A layer menu entry was chosen: "visibility", "zoom", "info", "properties",
        // "rename", "export" or "remove".
        std::function<void(const QString& action, std::uint64_t layerSerial)> onLayerAction;
    };

    // The layer menu floats over `screen`.
    LayerPanel(QWidget* screen, Callbacks callbacks, QWidget* parent = nullptr);

    // Shows `layers` in order, `selected` (compared by serial; null for none) highlighted.
    // Rows of layers still shown are kept, so a press or a drag in progress survives.
    void setLayers(std::span<const MapLayerSource> layers, const MapLayerSource* selected);

    // For tests and the screen: the rows' column, the row of the layer at `index`, the
    // menu open now (null when none) and the count text of the header.
    ReorderableColumn* column() const { return column_; }
    LayerPanelRow* row(int index) const;
    int rowCount() const;
    MenuPanel* openMenu() const;
    QString countText() const;
    // The text shown when there is no layer, visible only then.
    QLabel* emptyText() const { return empty_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LayerPanelRow* makeRow();
    void openLayerMenu(LayerPanelRow* row);

    QWidget* screen_;
    Callbacks callbacks_;
    QLabel* count_;
    QLabel* empty_;
    QScrollArea* scroll_;
    ReorderableColumn* column_;
    std::vector<LayerPanelRow*> rows_;
    QPointer<MenuPanel> menu_;
};

} // namespace formloom
