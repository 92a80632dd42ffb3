#pragma once
// Where the map's labels come from: while the painter draws the features of a frame it has
// a label pass place the label of each feature it has drawn (after all the symbols of a
// point layer), and once every feature of every layer is drawn, the pass draws the labels
// it placed, in the order it placed them, so no feature is ever drawn across a label. The
// labels-only frame over the native texture is placed and drawn by the pass alone. A pass
// keeps its own state (the labels placed so far, how many) from beginPass to the next.
#include "map_view/data_map_transform.h"
#include "map_view/layer_draw_source.h"
#include "screens/data_viewer/map/map_canvas.h"
#include "screens/data_viewer/map/map_frame_content.h"

#include <QPointF>
#include <QSizeF>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace formloom {

class MapLabelPass {
public:
    virtual ~MapLabelPass() = default;

    // Starts a pass over a view of `size`: no label placed or counted yet.
    virtual void beginPass(QSizeF size) = 0;
    // Tells the pass that the labels of `features` of `layer` (not a point layer) are asked
    // for next, in that order, under `transform`: it may work out ahead what of them does
    // not hang on the labels placed before them. The layer and the list must outlive the
    // pass, or an expectation of no features, which ends the one before.
    virtual void expectFeatureLabels(const LayerDrawSource& /*layer*/, std::span<const std::uint32_t> /*features*/,
                                     const DataMapTransform& /*transform*/)
    {}
    // Places the label of feature `feature` of a layer that is not a point layer, once its
    // geometry is drawn. The layer must outlive the pass's drawing of its labels.
    virtual void placeFeatureLabel(const LayerDrawSource& layer, std::size_t feature,
                                   const DataMapTransform& transform) = 0;
    // Places the label beside the symbol of feature `feature` of a point layer, drawn at `point`.
    virtual void placePointFeatureLabelAt(const LayerDrawSource& layer, std::size_t feature, QPointF point) = 0;
    // Draws every label placed in this pass, in the order they were placed.
    virtual void drawPlacedLabels(MapCanvas& canvas) = 0;
    // The labels of every visible layer and nothing else, over the native renderer's texture.
    virtual void paintLabelsOnly(MapCanvas& canvas, const MapFrameContent& content) = 0;
};

// Makes a label pass of its own for each frame or strip of a frame drawn.
using MapLabelPassFactory = std::function<std::unique_ptr<MapLabelPass>()>;

} // namespace formloom
