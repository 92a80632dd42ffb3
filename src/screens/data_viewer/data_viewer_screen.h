#pragma once
// The home of a Data Viewer window: a top bar with the product mark, a body row (left rail,
// layer panel, map with the attribute table below it) and a footer with the status line or
// the progress bar. It owns the window's working state: the loaded layers, the selection,
// the status and progress, the panel sizes. Its package commands open, save, export,
// rename, describe and remove layers; package work runs on the worker pool and every step
// after a wait happens only while the screen is still shown. A Save or Export Layer once
// started writes its package to the end even when the screen goes meanwhile.
#include "controllers/attribute_table_model.h"
#include "controllers/data_viewer_progress.h"
#include "controllers/package_layer_origin.h"
#include "core/one_shot_timer.h"
#include "map_view/feature_hit.h"
#include "models/map_compiler_models.h"
#include "screens/data_viewer/map/data_map_preview.h"

#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace formloom {

class AttributeTable;
class CompactMapButton;
class LayerPanel;
class DataViewerFooter;
class DataViewerRail;
class DataViewerTopBar;
class DesktopServices;
class PanelResizeHandle;
class SnackBarHost;

class DataViewerScreen : public QWidget {
public:
    static constexpr double kStartPanelWidth = 280.0;
    static constexpr double kStartTableHeight = 210.0;
    static inline const QString kStartStatus = QStringLiteral("Open one or more Lumecarta .kvx packages to begin.");

    // What the map view draws with, asked for when the screen is first shown (the window's
    // engine is known by then).
    using MapServicesSource = std::function<DataMapPreview::Services()>;

    // A screen that, once first shown, opens the package at `initialPath` (when non-empty).
    // File dialogs go through `desktop`; the map view draws with what `mapServices` gives
    // (the vector painter alone when unset); timers come from `timers` (the event loop's when unset).
    DataViewerScreen(QString initialPath, std::shared_ptr<DesktopServices> desktop, QWidget* parent = nullptr,
                     MapServicesSource mapServices = {}, OneShotTimer::Factory timers = {});
    ~DataViewerScreen() override;

    // --- state
    const std::vector<MapLayerSource>& layers() const { return layers_; }
    // The selected layer, or null.
    const MapLayerSource* selectedLayer() const;
    const MapFeaturePointer& selectedFeature() const { return selectedFeature_; }
    bool isBusy() const { return busy_; }
    const QString& statusText() const { return statusText_; }
    const DataViewerProgress& progress() const { return progress_; }
    // The package name Save uses.
    const QString& packageName() const { return packageName_; }
    int attributePage() const { return attributePage_; }
    bool attributesVisible() const { return attributesVisible_; }
    double layersPanelWidth() const { return layersPanelWidth_; }
    double attributeTableHeight() const { return attributeTableHeight_; }
    double liveLayersPanelWidth() const { return liveLayersPanelWidth_; }
    double liveAttributeTableHeight() const { return liveAttributeTableHeight_; }
    bool isPanelResizing() const { return panelResizing_; }
    // Where the layer's full data is read from again, or none.
    std::optional<PackageLayerOrigin> originOf(const MapLayerSource& layer) const;
    // Whether the screen is still shown (every step after a wait asks).
    bool isStillShown() const;

    // --- widgets
    DataViewerTopBar* topBar() const { return topBar_; }
    DataViewerRail* rail() const { return rail_; }
    DataViewerFooter* footer() const { return footer_; }
    SnackBarHost* snackBar() const { return snackBar_; }
    LayerPanel* layerPanel() const { return layerPanel_; }
    QWidget* mapArea() const { return mapArea_; }
    // The map view, once the screen has been shown.
    DataMapPreview* mapView() const { return map_; }
    AttributeTable* attributeTable() const { return attributeTable_; }
    PanelResizeHandle* verticalHandle() const { return verticalHandle_; }
    PanelResizeHandle* horizontalHandle() const { return horizontalHandle_; }
    CompactMapButton* zoomToExtentButton() const { return zoomButton_; }
    CompactMapButton* attributesButton() const { return attributesButton_; }

    // --- package commands
    // "Add KVX": asks for packages and opens each in turn.
    void openKvx();
    // Opens one package and adds its layers; `done` runs at the end, whatever the outcome.
    void loadKvxPath(const QString& path, std::function<void()> done = {});
    // "Save": writes every layer into one package.
    void exportKvx();
    // "Export Layer": writes the layer at `index` as a package of its own.
    void exportSingleLayer(std::size_t index);
    // Runs the layer menu's entry `value` ("visibility", "zoom", "info", "properties",
    // "rename", "export", "remove") for the layer at `index`.
    void runLayerContextAction(const QString& value, std::size_t index);

    // --- selection and panels
    // A tap on the map hit `hits` (nearest first, possibly none).
    void handleMapHits(const std::vector<FeatureHit>& hits);
    // Shows or hides the attribute table.
    void setAttributesVisible(bool visible);
    // The panel and table drags: start, a step of each handle, the end of each.
    void beginPanelResize();
    void updateLayerPanelResize(double dx);
    void updateAttributeTableResize(double dy);
    void endLayerPanelResize();
    void endPanelResize();
    // The widest panel and highest table of the last layout.
    double maxPanelWidth() const { return maxPanelWidth_; }
    double maxTableHeight() const { return maxTableHeight_; }

    // Shows `text` in a snack bar in place of the one shown, while the screen is shown.
    void showMessage(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct SaveRun;

    void buildBody();
    void buildMapView();
    void layoutBody();
    void layoutMapArea();
    // Shows the state in the footer, the rail and the panel and table boxes.
    void refresh();
    // The layers, the selection or a style changed: the map view follows.
    void layersChanged();
    std::optional<std::size_t> indexOfSerial(std::uint64_t serial) const;
    QStringList layerNames() const;
    void clearFeatureSelection();
    void removeLayer(std::size_t index);
    void toggleVisibility(std::size_t index);
    void renameLayer(std::size_t index);
    void showLayerInformation(std::size_t index);
    void openLayerProperties(std::size_t index);
    void selectLayer(std::uint64_t serial);
    void selectRow(std::uint64_t serial, const MapFeaturePointer& feature);

    // The map view's state calls; each is skipped while the map view has no state.
    void mapZoomToFullExtent();
    void mapZoomToLayer(const MapLayerSource& layer);
    std::optional<QPointF> mapCaptureCenter();
    void mapRestoreCenter(QPointF center);

    // The steps of an open, a Save and an Export Layer after their waits.
    void addOpenedLayers(const QString& path, std::vector<MapLayerSource> opened, std::function<void()> end);
    void failOpen(const QString& message, const std::function<void()>& end);
    void startSave(std::shared_ptr<SaveRun> run);
    void readNextForSave(std::shared_ptr<SaveRun> run);
    void takeReadForSave(const std::shared_ptr<SaveRun>& run);
    // The screen goes: the run carries on without it (unless it is already writing).
    void detachSave(SaveRun& run);
    void detachSaves();
    void writeSave(std::shared_ptr<SaveRun> run);
    void failSave(const std::shared_ptr<SaveRun>& run, const QString& message);
    void endSave(const std::shared_ptr<SaveRun>& run);
    // After a package was written at `path`, the saved layers whose package that was are
    // read from their place in the new one.
    void repointOrigins(const SaveRun& run, const QString& path);
    // The shown layer of a run's step: the live one while it is loaded, else its snapshot.
    MapLayerSource& shownLayerOf(SaveRun& run, std::size_t i);

    const QString initialPath_;
    std::shared_ptr<DesktopServices> desktop_;
    MapServicesSource mapServices_;
    OneShotTimer::Factory timers_;

    std::vector<MapLayerSource> layers_;
    std::unordered_map<std::uint64_t, PackageLayerOrigin> origins_;
    // The Saves and Export Layers under way.
    std::vector<std::weak_ptr<SaveRun>> saveRuns_;
    std::optional<std::uint64_t> selectedLayer_;
    MapFeaturePointer selectedFeature_;
    bool busy_ = false;
    QString statusText_ = kStartStatus;
    DataViewerProgress progress_;
    QString packageName_ = QStringLiteral("Field Data");
    QString searchText_;
    AttributeTableModel tableModel_;
    int attributePage_ = 0;
    bool attributesVisible_ = true;
    double layersPanelWidth_ = kStartPanelWidth;
    double attributeTableHeight_ = kStartTableHeight;
    double liveLayersPanelWidth_ = kStartPanelWidth;
    double liveAttributeTableHeight_ = kStartTableHeight;
    bool panelResizing_ = false;
    std::optional<QPointF> resizeCenter_;
    int styleRevision_ = 0;
    double maxPanelWidth_ = kStartPanelWidth;
    double maxTableHeight_ = kStartTableHeight;
    bool shownOnce_ = false;

    DataViewerTopBar* topBar_ = nullptr;
    QWidget* body_ = nullptr;
    DataViewerRail* rail_ = nullptr;
    LayerPanel* layerPanel_ = nullptr;
    PanelResizeHandle* verticalHandle_ = nullptr;
    QWidget* mapArea_ = nullptr;
    QWidget* mapView_ = nullptr; // the map view, or the box standing in for it before the first show
    DataMapPreview* map_ = nullptr;
    CompactMapButton* zoomButton_ = nullptr;
    CompactMapButton* attributesButton_ = nullptr;
    PanelResizeHandle* horizontalHandle_ = nullptr;
    AttributeTable* attributeTable_ = nullptr;
    DataViewerFooter* footer_ = nullptr;
    SnackBarHost* snackBar_ = nullptr;
};

} // namespace formloom
