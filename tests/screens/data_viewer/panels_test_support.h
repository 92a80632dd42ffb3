/*
 * PanelsHarness owns the layer list, the selected layer's serial, the selected feature, the search
 * text and the page, and puts a LayerPanel and an AttributeTable side by side. Each widget
 * callback changes that state, or only records what was reported, and most of them then call
 * refresh, which hands the new state to both widgets. Tests read the recorded fields (actions,
 * zoomedTo, statusText, tableClosed, tableHovered) to see what the widgets reported. The two free
 * helpers give the layers and save pictures.
 */
#pragma once
// A stand-in for the Data Viewer screen around the layer panel and the attribute table:
// the screen's layer list and selection, changed the way the screen changes them when the
// widgets report, so the tests drive the widgets as a person does. Layers come from the
// shapefile sets of the fixtures, compiled and read back as packages.
#include "controllers/attribute_table_model.h"
#include "controllers/layer_order.h"
#include "screens/data_viewer/attribute_table.h"
#include "screens/data_viewer/layer_panel.h"
#include "support/viewer_layers.h"

#include <QDir>
#include <QHBoxLayout>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace formloom::test {

// The layers of the fixture set `name` (".shp" file name without folder).
inline std::vector<MapLayerSource> fixtureLayers(const QString& name)
{
    // The temporary folder is removed when this function returns, after viewerLayersOf has
    // returned the layers.
    QTemporaryDir dir;
    return viewerLayersOf(QStringLiteral(FORMLOOM_FIXTURES "/shapefile/") + name, QDir(dir.path()));
}

// Saves a picture for people to look at under the tests' output folder.
inline void saveGrab(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(FORMLOOM_TEST_OUTPUT "/panels");
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

class PanelsHarness : public QWidget {
public:
    explicit PanelsHarness(std::vector<MapLayerSource> layers, QWidget* parent = nullptr)
        : QWidget(parent), layers(std::move(layers))
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        // The four panel callbacks handle, in order, a row moved, a visibility change, a layer
        // chosen and a menu action.
        panel = new LayerPanel(this, LayerPanel::Callbacks{
                                         [this](int from, int to) {
                                             // The panel reports int positions, which moveLayer
                                             // takes as std::size_t indices into the same layers
                                             // vector.
                                             moveLayer(this->layers, std::size_t(from), std::size_t(to));
                                             refresh();
                                         },
                                         [this](std::uint64_t serial, bool visible) {
                                             layer(serial)->visible = visible;
                                             refresh();
                                         },
                                         [this](std::uint64_t serial) {
                                             // A feature and a page belong to the layer they were
                                             // chosen in, so choosing another layer clears the
                                             // feature and goes back to page 0.
                                             selectedSerial = serial;
                                             selectedFeature.reset();
                                             page = 0;
                                             refresh();
                                         },
                                         [this](const QString& action, std::uint64_t serial) {
                                             // Every action is recorded for the tests, but only
                                             // "visibility" changes state, flipping the layer's
                                             // flag.
                                             actions.emplace_back(action, serial);
                                             if (action == QLatin1String("visibility")) {
                                                 layer(serial)->visible = !layer(serial)->visible;
                                                 refresh();
                                             }
                                         },
                                     });
        panel->setFixedWidth(280);
        layout->addWidget(panel);
        // The table's callbacks handle, in order, search text, page, a chosen feature, close and
        // hover; only the first three refresh.
        table = new AttributeTable(model,
                                   AttributeTable::Callbacks{
                                       [this](const QString& text) {
                                           searchText = text;
                                           // A new search starts again at the first page.
                                           page = 0;
                                           refresh();
                                       },
                                       [this](int p) {
                                           page = p;
                                           refresh();
                                       },
                                       [this](std::uint64_t serial, const MapFeaturePointer& feature) {
                                           // Choosing a feature also selects its layer, so the
                                           // panel's selection follows the table.
                                           selectedSerial = serial;
                                           selectedFeature = feature;
                                           // For example, feature 12 of a layer named "nc" gives
                                           // "nc: feature 12 selected".
                                           statusText = layer(serial)->name + QStringLiteral(": feature ") +
                                                        QString::number(feature->id()) + QStringLiteral(" selected");
                                           zoomedTo.push_back(feature);
                                           refresh();
                                       },
                                       [this] { tableClosed = true; },
                                       [this](bool hovered) { tableHovered = hovered; },
                                   },
                                   this);
        layout->addWidget(table, 1);
        // With no layers the serial is 0, and selected() returns nullptr unless some layer has
        // serial 0.
        selectedSerial = this->layers.empty() ? 0 : this->layers.front().serial();
        // Runs only after both widgets exist, since refresh calls both of them.
        refresh();
    }

    // Linear search by serial; nullptr when no layer has it.
    MapLayerSource* layer(std::uint64_t serial)
    {
        for (MapLayerSource& l : layers)
            if (l.serial() == serial)
                return &l;
        return nullptr;
    }
    MapLayerSource* selected() { return layer(selectedSerial); }

    // Hands the state to both widgets, as a rebuild of the screen does.
    void refresh()
    {
        // The pointer from selected() points into layers, so it is taken again on every refresh
        // after the vector may have been reordered.
        panel->setLayers(layers, selected());
        table->setInputs({selected(), selectedFeature, searchText, page});
    }

    std::vector<MapLayerSource> layers;
    std::uint64_t selectedSerial = 0;
    MapFeaturePointer selectedFeature;
    QString searchText;
    int page = 0;
    QString statusText;
    bool tableClosed = false;
    bool tableHovered = false;
    std::vector<std::pair<QString, std::uint64_t>> actions;
    std::vector<MapFeaturePointer> zoomedTo;

    // Declared before table, and the table is built with this model.
    AttributeTableModel model;
    LayerPanel* panel;
    AttributeTable* table;
};

} // namespace formloom::test
