#include "screens/data_viewer/map/data_map_label_pass.h"

#include "core/text_util.h"
#include "map_view/geometry_at_zoom.h"
#include "map_view/label_range.h"
#include "screens/data_viewer/map/map_vector_pass.h"
#include "screens/data_viewer/map_color.h"

#include <QGuiApplication>

#include <algorithm>

namespace formloom {

namespace {

using Type = MapGeometry::Type;
using Mode = LabelPlacement::Mode;

// The halo's share of a label's collision margins: its width when it is on, else 0.
double haloMargin(const MapLayerLabels& labels)
{
    return labels.haloEnabled ? labels.haloWidth : 0.0;
}

// The screen point of a position in the layer's own coordinates, as the layer's geometry is
// drawn: through the layer's converter when it has Web Mercator points, else as display
// coordinates.
QPointF screenOfLayerPosition(const LayerDrawSource& layer, const DataMapTransform& transform, double x, double y)
{
    return layer.points ? transform.point(x, y) : transform.projectedPoint(x, y);
}

QPointF centreOf(QPointF origin, const MapLabelText& text)
{
    return QPointF(origin.x() + text.size().width() / 2.0, origin.y() + text.size().height() / 2.0);
}

} // namespace

DataMapLabelPass::DataMapLabelPass(QString fontFamily)
    : DataMapLabelPass(std::make_shared<MapLabelTextKeeper>(std::move(fontFamily)))
{}

DataMapLabelPass::DataMapLabelPass(std::shared_ptr<MapLabelTextKeeper> keeper)
    : keeper_(std::move(keeper)), texts_(keeper_->take())
{}

DataMapLabelPass::~DataMapLabelPass()
{
    keeper_->giveBack(std::move(texts_));
}

void DataMapLabelPass::beginPass(QSizeF size)
{
    placer_.beginPass(size);
    placed_.clear();
    placedTexts_.clear();
    lookahead_.clear();
}

void DataMapLabelPass::expectFeatureLabels(const LayerDrawSource& layer, std::span<const std::uint32_t> features,
                                           const DataMapTransform& transform)
{
    // Few features are labelled faster than threads are woken; and only on the view's own
    // thread does the text cache know its characters from pass to pass.
    constexpr std::size_t kLeastFeaturesAhead = 2048;
    if (features.size() >= kLeastFeaturesAhead && keeper_->onOwnThread())
        lookahead_.expect(layer, features, transform);
    else
        lookahead_.clear();
}

namespace {

// The width of the halo's stroke: twice the halo width when the halo is on.
double haloStroke(const MapLayerLabels& labels)
{
    return labels.haloEnabled && labels.haloWidth > 0.0 ? 2.0 * labels.haloWidth : 0.0;
}

} // namespace

QSizeF DataMapLabelPass::measure(const MapLayerLabels& labels, const QString& text)
{
    return texts_->size(text, labels.fontSize, haloStroke(labels));
}

const MapLabelText& DataMapLabelPass::layOut(const MapLayerLabels& labels, const QString& text)
{
    return texts_->text(text, labels.fontSize, haloStroke(labels));
}

void DataMapLabelPass::keep(const MapLayerLabels& labels, const MapLabelText& text, QPointF centre, double angle)
{
    placed_.push_back(PlacedMapLabel{text.text(), &labels, centre, angle, placer_.lastReserved()});
    placedTexts_.push_back(&text);
}

void DataMapLabelPass::drawPlacedLabels(MapCanvas& canvas)
{
    // Labels of one layer come one after another: their colours are read once for each run.
    const MapLayerLabels* colorsOf = nullptr;
    QColor textColor, haloColor;
    for (std::size_t i = 0; i < placed_.size(); ++i) {
        const PlacedMapLabel& label = placed_[i];
        if (label.labels != colorsOf) {
            colorsOf = label.labels;
            textColor = parseColor(colorsOf->textColor);
            haloColor = parseColor(colorsOf->haloColor);
        }
        canvas.drawLabel(*placedTexts_[i], label.centre, label.angleRadians, textColor, haloColor);
    }
}

std::optional<QString> DataMapLabelPass::labelTextFor(const LayerDrawSource& layer, std::size_t feature)
{
    const std::optional<QString>& field = layer.layer.labels.field;
    if (!field)
        return std::nullopt;
    return fieldLookup_.textOf(layer.layer.features[feature]->attributes(), *field);
}

QSizeF DataMapLabelPass::leastTextSize(const MapLayerLabels& labels)
{
    // Asked for every candidate; the layers of a pass rarely change the size.
    if (labels.fontSize != leastHeightSize_) {
        leastHeightSize_ = labels.fontSize;
        leastHeight_ = texts_->leastHeight(labels.fontSize);
    }
    return QSizeF(0.0, leastHeight_);
}

void DataMapLabelPass::placePointFeatureLabelAt(const LayerDrawSource& layer, std::size_t feature, QPointF point)
{
    const MapLayerLabels& labels = layer.layer.labels;
    const double halo = haloMargin(labels);
    const double radius = pointRadius(layer.layer.style);
    // A place already taken for the smallest text is taken for this one: no text to lay out.
    if (!placer_.besideSymbolMayFit(point, radius, leastTextSize(labels), halo))
        return;
    const std::optional<QString> text = labelTextFor(layer, feature);
    if (!text)
        return;
    const QString trimmed = trimWhiteSpace(*text);
    if (const std::optional<QPointF> origin =
            placer_.placeBesideSymbol(point, radius, measure(labels, trimmed), halo)) {
        const MapLabelText& laidOut = layOut(labels, trimmed);
        keep(labels, laidOut, centreOf(*origin, laidOut), 0.0);
    }
}

void DataMapLabelPass::placeFeatureLabel(const LayerDrawSource& layer, std::size_t feature,
                                         const DataMapTransform& transform)
{
    const LineLabelLookahead::Outcome* ahead = lookahead_.next(layer, feature, placer_, *texts_);
    if (ahead && ahead->kind == LineLabelLookahead::Outcome::Kind::None)
        return;
    if (ahead && ahead->kind == LineLabelLookahead::Outcome::Kind::FirstFree) {
        placeLineLabelAhead(layer, feature, transform, *ahead);
        return;
    }
    const Type type = layer.layer.features[feature]->geometry().type();
    if (type == Type::LineString || type == Type::MultiLineString) {
        placeLineLabel(layer, feature, transform);
        return;
    }
    // Every label other than a line's stops at the budget; the test needs neither the text
    // nor the placement.
    if (placer_.budgetSpent())
        return;
    const MapLayerLabels& labels = layer.layer.labels;
    const std::optional<QString> text = labelTextFor(layer, feature);
    if (!text)
        return;
    const std::optional<LabelPlacement> placement = layer.layer.features[feature]->labelPlacement(labels);
    if (!placement)
        return;
    const QPointF p = screenOfLayerPosition(layer, transform, placement->x, placement->y);
    const double halo = haloMargin(labels);
    std::optional<QPointF> origin;
    if (placement->mode == Mode::PointBeside) {
        if (!placer_.besidePointMayFit(p, placement->offsetPixels, leastTextSize(labels), halo))
            return;
        if ((origin = placer_.placeBesidePoint(p, placement->offsetPixels, measure(labels, *text), halo))) {
            const MapLabelText& laidOut = layOut(labels, *text);
            keep(labels, laidOut, centreOf(*origin, laidOut), 0.0);
        }
        return;
    }
    if (!placer_.centredMayFit(p, leastTextSize(labels), halo))
        return;
    if ((origin = placer_.placeCentred(p, measure(labels, *text), halo))) {
        const MapLabelText& laidOut = layOut(labels, *text);
        keep(labels, laidOut, centreOf(*origin, laidOut), 0.0);
    }
}

void DataMapLabelPass::placeLineLabel(const LayerDrawSource& layer, std::size_t feature,
                                      const DataMapTransform& transform)
{
    const MapLayerLabels& labels = layer.layer.labels;
    const double halo = haloMargin(labels);
    // The cheap tests first: a line too short for any text needs neither its text nor a layout.
    if (!lineScreenParts(layer, feature, transform, points_, partEnds_) ||
        !MapLabelPlacer::lineMayHold(points_, partEnds_, 0.0, halo))
        return;
    const std::optional<QString> text = labelTextFor(layer, feature);
    if (!text)
        return;
    const std::optional<LineLabelPlace> place = placer_.findAlongLine(points_, partEnds_, measure(labels, *text), halo);
    // A line label's anchor only tells that the line has one; it is asked for last, as it
    // costs a walk along the line in layer units.
    if (!place || !layer.layer.features[feature]->labelPlacement(labels))
        return;
    placer_.reserveAlongLine(*place);
    keep(labels, layOut(labels, *text), place->centre, place->angleRadians);
}

void DataMapLabelPass::placeLineLabelAhead(const LayerDrawSource& layer, std::size_t feature,
                                           const DataMapTransform& transform, const LineLabelLookahead::Outcome& ahead)
{
    // The best stretch free when it was found is where the label goes, unless a label
    // placed since has taken it: then the next best.
    const auto chosen = std::find_if(ahead.free.begin(), ahead.free.end(), [&](const LineLabelCandidate& c) {
        return !placer_.placed().collides(c.tested);
    });
    if (chosen == ahead.free.end() || !lineScreenParts(layer, feature, transform, points_, partEnds_))
        return;
    const MapLayerLabels& labels = layer.layer.labels;
    const std::optional<LineLabelPlace> place = LineLabelSearch::placeOn(points_, *chosen, ahead.size, haloMargin(labels));
    if (!place || !layer.layer.features[feature]->labelPlacement(labels))
        return;
    placer_.reserveAlongLine(*place);
    keep(labels, layOut(labels, ahead.text), place->centre, place->angleRadians);
}

void DataMapLabelPass::paintLabelsOnly(MapCanvas& canvas, const MapFrameContent& content)
{
    beginPass(content.size);
    if (content.extent.size() < 4)
        return;
    canvas.save();
    canvas.clipRect(QRectF(0.0, 0.0, content.size.width(), content.size.height()));
    for (const LayerDrawSource& layer : content.layers) {
        if (!labelRangeHolds(layer.layer.labels, content.zoom))
            continue;
        const DataMapTransform transform(content.size, content.extent, content.pan, content.useWebMercator,
                                         content.zoom, layer.converter);
        // Nothing of the layer before may still be worked out from the candidates.
        lookahead_.clear();
        candidates_.clear();
        layer.index->queryInFeatureOrder(visibleProjectedRect(transform, content.size), layer.layer.features.size(),
                                         candidates_);
        // Lines are worked out ahead in layers other than point layers. Should such a layer
        // hold a point after all, its labels are drawn beside it and the lines after it are
        // worked out in turn.
        const bool pointLayer = layer.layer.geometryType.contains(QLatin1String("point"), Qt::CaseInsensitive);
        expectFeatureLabels(layer, pointLayer ? std::span<const std::uint32_t>() : candidates_, transform);
        for (const std::uint32_t index : candidates_) {
            const MapGeometry& geometry = layer.layer.features[index]->geometry();
            if (geometry.type() != Type::Point && geometry.type() != Type::MultiPoint) {
                placeFeatureLabel(layer, index, transform);
                continue;
            }
            // Each position the zoom's band keeps, so at low zoom only those of a thinned
            // multi-point get labels.
            const GeometryAtZoom atZoom = geometryForZoom(geometry, content.zoom);
            if (atZoom.partCount() == 0)
                continue;
            const std::span<const double> display = layer.display(index);
            const DecimatedPart part = atZoom.part(0);
            for (std::size_t j = 0; j < part.size(); ++j)
                placePointFeatureLabelAt(layer, index,
                                         transform.projectedPoint(display[2 * part[j]], display[2 * part[j] + 1]));
        }
    }
    lookahead_.clear();
    drawPlacedLabels(canvas);
    canvas.restore();
}

MapLabelPassFactory makeMapLabelPassFactory()
{
    auto keeper = std::make_shared<MapLabelTextKeeper>(QGuiApplication::font().family());
    return [keeper] { return std::make_unique<DataMapLabelPass>(keeper); };
}

} // namespace formloom
