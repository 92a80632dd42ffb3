#pragma once
// The map area of the Data Viewer: it shows the screen's layers, pans and zooms with a
// drag, a pinch (touch) or the wheel (mouse or trackpad), selects features by tap, offers
// the basemap menu, and serves the screen the map-state methods (fit an extent, a feature
// or everything; keep the centre across a panel resize).
//
// With no basemap the host's native renderer draws the features and the selection into its
// texture and the vector painter adds only the labels on top; with an online basemap the
// tiles lie under the vector painter, which draws everything. The view owns its zoom, pan
// and basemap; new inputs never move the map.
#include "core/one_shot_timer.h"
#include "map_view/feature_hit.h"
#include "map_view/viewer_basemap.h"
#include "models/map_compiler_models.h"
#include "screens/data_viewer/map/basemap_tile_layer.h"
#include "screens/data_viewer/map/data_map_label_pass.h"
#include "screens/data_viewer/map/map_label_pass.h"

#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace formloom {

namespace platform {
class TextureRegistrar;
} // namespace platform

class NativeMapRendererService;
class SnackBarHost;

class DataMapPreview : public QWidget {
    Q_OBJECT

public:
    static inline const QString kEmptyNotice = QStringLiteral("Add a Lumecarta .kvx package to begin.");
    static inline const QString kBasemapTooltip = QStringLiteral("Basemap");
    static inline const QString kBasemapRefusal =
        QStringLiteral("The layer CRS could not be transformed for an online basemap. WGS 84 geographic and WGS 84 "
                       "UTM layers with a valid .prj are supported.");
    static constexpr int kRefusalDurationMs = 4000;

    using HitsCallback = std::function<void(const std::vector<FeatureHit>& hits)>;

    // What the screen hands the view on every rebuild. The layers and the selected layer are
    // borrowed: the screen keeps its list alive and hands the inputs again after every change
    // of it (layers added, removed, reordered or edited).
    struct Inputs {
        // The screen's layer list, the first at the bottom.
        std::span<const MapLayerSource> layers;
        // The layer of the selected feature and the feature, or none.
        const MapLayerSource* selectedLayer = nullptr;
        MapFeaturePointer selectedFeature;
        // How strongly the wheel zooms; used clamped into [1, 5].
        double wheelSensitivity = 5.0;
        // Hears the hits of every tap: an empty list at the press, the hits at the release.
        HitsCallback onHits;
        // A panel of the screen is being resized: the texture holds its size changes back.
        bool panelResizing = false;
    };

    // What the view draws with, all owned by the window.
    struct Services {
        // The window's native renderer client and texture registry (outliving the view); without
        // them the vector painter draws the layers when no basemap is shown.
        std::shared_ptr<NativeMapRendererService> renderer;
        platform::TextureRegistrar* textures = nullptr;
        // Makes the online tile layer; without it no tiles are shown.
        BasemapTileLayerFactory tiles;
        // Makes label passes: the Data Viewer's own unless given (an empty factory draws no labels).
        MapLabelPassFactory labels = makeMapLabelPassFactory();
        // Where the refusal of a basemap is shown; without it the view shows it over itself.
        SnackBarHost* snackBar = nullptr;
        // The view's timers (the end of an interaction, the basemap change); QTimer by default.
        OneShotTimer::Factory timers;
    };

    explicit DataMapPreview(Services services, QWidget* parent = nullptr);
    ~DataMapPreview() override;

    // A rebuild of the screen: new layers, selection, sensitivity, callback or resize state.
    void setInputs(Inputs inputs);
    const Inputs& inputs() const;

    // Fits `extent` ([minX, minY, maxX, maxY] in the units of `crsWkt`) into the view, at
    // zoom 1 or more; nothing before the first layout or with fewer than four numbers.
    void zoomToExtent(std::span<const double> extent, const std::optional<QString>& crsWkt,
                      double paddingFactor = 0.92);
    // Fits the feature's bounds grown by 15 % per side, or centres a point feature at the
    // highest zoom allowed; the feature belongs to the selected layer.
    void zoomToFeature(const CompiledMapFeature& feature);
    // Zoom 1, pan zero: the whole extent of the layers.
    void zoomToFullExtent();
    // The display coordinates under the view's centre; nothing before the first layout.
    std::optional<QPointF> captureCenterCoordinate() const;
    // Pans so that `coordinate` (from captureCenterCoordinate) is at the view's centre again.
    void restoreCenterAfterResize(const std::optional<QPointF>& coordinate);

    // The rectangles (in the view's coordinates) of buttons that the screen lays over the
    // map; the credit line keeps clear of them and of the basemap button.
    void keepCreditClearOf(std::vector<QRect> buttons);

    // Chooses a basemap as the menu does: refused with a notice when the layers cannot be
    // shown over one; otherwise it takes effect a moment later.
    void selectBasemap(ViewerBasemap basemap);

    double zoom() const;
    QPointF pan() const;
    ViewerBasemap basemap() const;
    // A gesture or wheel step is in progress, or ended a moment ago.
    bool isInteracting() const;
    // Whether the layers are shown in normalised Web Mercator rather than their own units.
    bool displayUsesWebMercator() const;
    // The extent every transform of the view fits (longitude and latitude under Web Mercator).
    std::vector<double> displayExtent() const;
    // The highest zoom for a view of `size` under the current basemap.
    double maximumAllowedZoom(QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace formloom
