#pragma once
// The view state of a Data Viewer map (zoom, pan, basemap, the size of the last layout) and
// the rules that move it: the display system and extent the layers call for, the zoom
// limits, the pan that keeps an online basemap's world in view, the wheel step about the
// pointer, the drag and pinch step, and the fits to an extent, a feature or a kept centre.
//
// What it knows of the layers (their extents and coordinate systems, visible or not) is
// taken in once per layer list by setLayers; everything else is worked out on each call.
#include "map_view/data_map_transform.h"
#include "map_view/viewer_basemap.h"
#include "models/map_compiler_models.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

namespace formloom {

class DataMapViewState {
public:
    // The least zoom of the wheel, drag, pinch and basemap change, and of the fits.
    static constexpr double kLeastZoom = 0.5;
    static constexpr double kLeastFitZoom = 1.0;
    // The highest zoom of any view.
    static constexpr double kMostZoom = 1'000'000.0;

    // A zoom and a pan to move the view to.
    struct View {
        double zoom = 1.0;
        QPointF pan;
    };

    double zoom = 1.0;
    QPointF pan;
    ViewerBasemap basemap = ViewerBasemap::none;
    // The view's size at its last layout; the fits and the centre need a positive one.
    QSizeF lastSize{0.0, 0.0};

    // No layers: the world in longitude and latitude.
    DataMapViewState();

    // Takes in the extents and coordinate systems of a new layer list.
    void setLayers(std::span<const MapLayerSource> layers);

    // The layers can lie over an online basemap: none at all, or every one converts to
    // longitude and latitude.
    bool canUseOnlineBasemap() const { return layerCount_ == 0 || onlineExtent_.has_value(); }
    // At least two layers in different coordinate systems.
    bool layersNeedCommonProjection() const { return needCommonProjection_; }
    // With a basemap: whenever it can be used; without one: when the layers need a common
    // system and all convert.
    bool displayUsesWebMercator() const;
    // The union of the layers' own extents ([-180, -85, 180, 85] for no layers).
    const std::vector<double>& nativeExtent() const { return nativeExtent_; }
    // The union of the layers' longitude/latitude extents, when all convert.
    const std::optional<std::vector<double>>& onlineExtent() const { return onlineExtent_; }
    // The extent every transform of the view fits: the online extent under Web Mercator
    // display (the native one when there is none), else the native extent.
    const std::vector<double>& extent() const;
    // An online basemap is chosen and the layers allow it: tiles and credit are shown.
    bool showsOnlineBasemap() const { return basemap != ViewerBasemap::none && canUseOnlineBasemap(); }

    // The view's transform for a view of `size` at that pan and zoom.
    DataMapTransform transform(QSizeF size, QPointF atPan, double atZoom,
                               std::optional<CoordinateConverter> converter = std::nullopt) const;

    // The highest zoom of a view of `size`: 1,000,000 without a usable basemap, else the
    // zoom at which a tile of the basemap's deepest level covers 256 logical pixels.
    double maximumAllowedZoom(QSizeF size) const;
    // With a usable basemap, the pan moved (in two passes) so that the view shows nothing
    // beyond the world's edges on every axis on which it is no larger than the world; else
    // the pan unchanged.
    QPointF clampPanToBasemapWorld(QSizeF size, QPointF atPan, double atZoom) const;

    // The zoom factor of one wheel step of vertical delta `dy` (logical pixels, negative
    // upwards) at `sensitivity` (clamped into [1, 5]): e^(k × 0.0068 × −dy) in [0.55, 1.82].
    static double wheelFactor(double dy, double sensitivity);
    // Where a wheel step at `cursor` in a view of `size` goes, keeping the point under the
    // cursor in place (before the world clamp); nothing when dy is 0 or the zoom would not move.
    std::optional<View> wheelStep(double dy, double sensitivity, QPointF cursor, QSizeF size) const;
    // One update of a drag or pinch that started at `startZoom`: the zoom scaled by `scale`
    // (relative to the start) and the pan `previousPan` moved by `focalMove`.
    View gestureStep(double startZoom, QPointF previousPan, double scale, QPointF focalMove, QSizeF size) const;

    // The view fitting `extent` (in the units of `crsWkt`) at `paddingFactor`, zoomed to 1
    // at least; nothing without a positive last size or four numbers.
    std::optional<View> fitExtent(std::span<const double> extent, const std::optional<QString>& crsWkt,
                                  double paddingFactor) const;
    // The view fitting the feature (of `layer`, when known): its padded bounds at padding
    // 0.94, or a point centred at the highest zoom; nothing without positions or size.
    std::optional<View> fitFeature(const CompiledMapFeature& feature, const MapLayerSource* layer) const;
    // The display coordinates under the centre of the last layout; nothing without one.
    std::optional<QPointF> centerCoordinate() const;
    // The pan that brings `coordinate` to the centre of the last layout at the current zoom.
    std::optional<QPointF> panCentering(QPointF coordinate) const;

    // Switches to `chosen`; with a positive last size the zoom is clamped into its limits,
    // keeping the point at the view's centre, and the pan is then held to its world.
    void applyBasemap(ViewerBasemap chosen);

private:
    bool hasLayout() const { return lastSize.width() > 0.0 && lastSize.height() > 0.0; }

    std::size_t layerCount_ = 0;
    bool needCommonProjection_ = false;
    std::vector<double> nativeExtent_;
    std::optional<std::vector<double>> onlineExtent_;
};

// The deepest tile level a view of the basemap zooms to: 20 for satellite imagery, else 19.
int deepestBasemapLevel(ViewerBasemap basemap);

} // namespace formloom
