#pragma once
// Draws a Data Viewer's map layers on a canvas the size of the map view, in one of two
// modes: full mode, over the online basemap, draws every visible layer and the selected
// feature's highlight; labels-only mode, over the native renderer's texture, draws only
// the labels.
//
// The map view builds a painter on every rebuild, with inputs that never change. In full
// mode a settled view is shown from the view's frame cache: the frame is drawn once (off
// the UI thread when the view has a renderer) and shown as it is until the content or the
// view changes; while the user interacts the cached frame is shown scaled and shifted. The
// selection is always drawn live over it.
#include "map_view/layer_view_caches.h"
#include "map_view/prepared_geometry_cache.h"
#include "screens/data_viewer/map/data_map_label_pass.h"
#include "screens/data_viewer/map/map_canvas.h"
#include "screens/data_viewer/map/map_frame_content.h"
#include "screens/data_viewer/map/map_label_pass.h"
#include "screens/data_viewer/map/settled_frame_renderer.h"
#include "screens/data_viewer/map/viewport_frame_cache.h"

#include <QPointF>
#include <QSizeF>

#include <memory>
#include <span>
#include <vector>

namespace formloom {

class DataMapPainter {
public:
    struct Inputs {
        // The screen's layer list, drawn in order, the first at the bottom.
        std::span<const MapLayerSource> layers;
        // The display extent the view fits (longitude and latitude under Web Mercator display).
        std::shared_ptr<const std::vector<double>> extent;
        double zoom = 1.0;
        QPointF pan;
        const MapLayerSource* selectedLayer = nullptr;
        MapFeaturePointer selectedFeature;
        bool useWebMercator = false;
        // A gesture, a wheel zoom or a panel resize is in progress.
        bool interacting = false;
        bool labelsOnly = false;
    };

    // What the painters of one map view share; it outlives each painter.
    struct Context {
        ViewportFrameCache& frameCache;
        LayerViewCaches& layerCaches;
        PreparedGeometryCache& preparedGeometry;
        // Renders settled frames off the UI thread; without it they are rendered in paint().
        SettledFrameRenderer* renderer = nullptr;
        // Label passes: the Data Viewer's own unless given (an empty factory draws no labels).
        MapLabelPassFactory labels = makeMapLabelPassFactory();
        // Whether this thread may draw the vectors itself when no frame can stand in for the
        // view. A view of heavy layers says no: with a renderer it then shows the last frame
        // (moved to the view when it shows the same extent, else nothing) until the
        // renderer's frame arrives, also while the user interacts.
        bool quickDrawing = true;
    };

    DataMapPainter(Inputs inputs, Context context);

    // Draws one frame on a canvas of `size` logical pixels.
    void paint(MapCanvas& canvas, QSizeF size);
    // Whether this painter draws anything other than `previous` did: false only when both
    // have the same layer list and extent list objects, the same selection objects, and
    // equal zoom, pan, display system, interaction and mode.
    bool shouldRepaint(const DataMapPainter& previous) const;
    // The highlight of the selected feature (of a visible layer or not), in amber.
    void paintSelection(MapCanvas& canvas, QSizeF size) const;

    const Inputs& inputs() const { return inputs_; }
    // What a full-mode paint of `size` draws: the visible layers as they are now and the view.
    MapFrameContent frameContent(QSizeF size) const;

private:
    void paintFull(MapCanvas& canvas, QSizeF size);
    void paintFast(MapCanvas& canvas, const MapFrameContent& content);
    // Without quick drawing: the renderer is asked for the frame and the last one stands in.
    void paintWhileRendering(MapCanvas& canvas, std::shared_ptr<const MapFrameContent> content);

    Inputs inputs_;
    Context context_;
};

} // namespace formloom
