#pragma once
// The labels of the Data Viewer's map: next to each feature of a layer whose labels show,
// the text of its label field, in the layer's label font, colour and halo, placed so that
// no two labels of a pass overlap, and drawn together once the pass has placed them all. Point symbols get their label to the right; other points
// beside their anchor (right, left, above or below); polygons centred on their anchor;
// lines along the best straight stretch near their middle. The labels beside points and on
// polygons stop at the pass's budget; those of point symbols and lines do not, but count.
#include "map_view/label_field_lookup.h"
#include "map_view/map_label_placer.h"
#include "map_view/placed_map_label.h"
#include "screens/data_viewer/map/line_label_lookahead.h"
#include "screens/data_viewer/map/map_label_pass.h"
#include "screens/data_viewer/map/map_label_text_cache.h"
#include "screens/data_viewer/map/map_label_text_keeper.h"

#include <QString>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace formloom {

class DataMapLabelPass final : public MapLabelPass {
public:
    // Labels in `fontFamily` (the family of the UI's default font).
    explicit DataMapLabelPass(QString fontFamily);
    // Labels in the family of `keeper`'s texts, with its cache while the pass lasts.
    explicit DataMapLabelPass(std::shared_ptr<MapLabelTextKeeper> keeper);
    ~DataMapLabelPass() override;
    DataMapLabelPass(const DataMapLabelPass&) = delete;
    DataMapLabelPass& operator=(const DataMapLabelPass&) = delete;

    void beginPass(QSizeF size) override;
    void expectFeatureLabels(const LayerDrawSource& layer, std::span<const std::uint32_t> features,
                             const DataMapTransform& transform) override;
    void placeFeatureLabel(const LayerDrawSource& layer, std::size_t feature,
                           const DataMapTransform& transform) override;
    void placePointFeatureLabelAt(const LayerDrawSource& layer, std::size_t feature, QPointF point) override;
    void drawPlacedLabels(MapCanvas& canvas) override;
    void paintLabelsOnly(MapCanvas& canvas, const MapFrameContent& content) override;

    // The labels placed so far in this pass, in the order they were placed.
    const std::vector<PlacedMapLabel>& placedLabels() const { return placed_; }
    // The labels placed so far in this pass.
    int labelCount() const { return placer_.labelCount(); }
    // The rectangles the labels placed so far reserve, in the order they were placed.
    const std::vector<MapRect>& reservedRects() const { return placer_.placed().rects(); }
    // The texts laid out for drawing, or with the full text layout, so far in this pass.
    std::size_t textsLaidOut() const { return texts_->size(); }

private:
    void placeLineLabel(const LayerDrawSource& layer, std::size_t feature, const DataMapTransform& transform);
    // The size no text of the layer's labels is smaller than.
    QSizeF leastTextSize(const MapLayerLabels& labels);
    std::optional<QString> labelTextFor(const LayerDrawSource& layer, std::size_t feature);
    // The line label of a feature whose free stretches were found ahead.
    void placeLineLabelAhead(const LayerDrawSource& layer, std::size_t feature, const DataMapTransform& transform,
                             const LineLabelLookahead::Outcome& ahead);
    // A label text's size, and the text laid out for drawing.
    QSizeF measure(const MapLayerLabels& labels, const QString& text);
    const MapLabelText& layOut(const MapLayerLabels& labels, const QString& text);
    // Keeps the label just placed, its text laid out as `text`, for drawPlacedLabels.
    void keep(const MapLayerLabels& labels, const MapLabelText& text, QPointF centre, double angle);

    MapLabelPlacer placer_;
    std::vector<PlacedMapLabel> placed_;
    // The laid-out text of each placed label (held by `texts_`).
    std::vector<const MapLabelText*> placedTexts_;
    std::shared_ptr<MapLabelTextKeeper> keeper_;
    std::unique_ptr<MapLabelTextCache> texts_;
    LabelFieldLookup fieldLookup_;
    // The least text height of the last font size asked for (NaN: none yet).
    double leastHeightSize_ = std::numeric_limits<double>::quiet_NaN();
    double leastHeight_ = 0.0;
    std::vector<QPointF> points_;
    std::vector<std::uint32_t> partEnds_;
    std::vector<std::uint32_t> candidates_;
    LineLabelLookahead lookahead_;
};

// Label passes in the family of the UI's default font as it is now; each pass made is one
// of its own, for the thread that draws with it. Passes on the calling thread share one
// text cache, one after another.
MapLabelPassFactory makeMapLabelPassFactory();

} // namespace formloom
