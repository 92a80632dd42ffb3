#pragma once
// What the tests of the map painter share: one map view's caches, a layer list, an extent
// of [0, 0, 100, 50] shown in 840 × 640 (scale 8, left 20, top 120 at zoom 1), and painters
// built over them.
#include "screens/data_viewer/map/data_map_painter.h"
#include "screens/data_viewer/map/map_vector_pass.h"

#include "screens/data_viewer/map/recording_map_canvas.h"
#include "support/map_layer_support.h"

#include <memory>
#include <vector>

namespace formloom::test {

struct MapPainterRig {
    // Room for the layers of any test, so that references to them stay valid.
    MapPainterRig() { layers.reserve(16); }

    ViewportFrameCache frames;
    LayerViewCaches layerCaches;
    PreparedGeometryCache prepared;
    SettledFrameRenderer* renderer = nullptr;
    MapLabelPassFactory labels;
    bool quickDrawing = true;
    std::vector<MapLayerSource> layers;
    std::shared_ptr<const std::vector<double>> extent =
        std::make_shared<const std::vector<double>>(std::vector<double>{0, 0, 100, 50});
    QSizeF size{840, 640};

    DataMapPainter::Inputs inputs() const
    {
        DataMapPainter::Inputs in;
        in.layers = layers;
        in.extent = extent;
        return in;
    }
    DataMapPainter painter(DataMapPainter::Inputs in)
    {
        return DataMapPainter(std::move(in),
                              DataMapPainter::Context{frames, layerCaches, prepared, renderer, labels, quickDrawing});
    }
    // One paint recorded.
    RecordingMapCanvas paint(DataMapPainter::Inputs in)
    {
        RecordingMapCanvas canvas;
        painter(std::move(in)).paint(canvas, size);
        return canvas;
    }
    // What the settled frame of the current inputs draws, recorded call by call.
    RecordingMapCanvas settledPass(MapLabelPass* labelPass = nullptr)
    {
        RecordingMapCanvas canvas;
        VectorPassOptions options;
        options.labels = true;
        options.labelPass = labelPass;
        paintVectorContent(canvas, painter(inputs()).frameContent(size), options);
        return canvas;
    }
    // Adds a layer of features given as JSON geometry texts (at most 16 layers).
    MapLayerSource& addLayer(QString geometryType, std::vector<const char*> geometries)
    {
        std::vector<MapFeaturePointer> features;
        for (const char* geometry : geometries)
            features.push_back(featureFromJson(static_cast<std::int64_t>(features.size() + 1), geometry));
        layers.push_back(layerOf(std::move(geometryType), std::move(features), {0, 0, 100, 50}));
        return layers.back();
    }
};

// The screen point of (x, y) in the rig's view at zoom 1 and pan zero.
inline QPointF rigPoint(double x, double y)
{
    return QPointF(20 + 8 * x, 520 - 8 * y);
}

} // namespace formloom::test
