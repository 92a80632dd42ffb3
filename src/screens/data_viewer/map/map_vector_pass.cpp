/*
 * Draws the vector content of a map frame onto a canvas. paintVectorContent runs one short-lived
 * VectorPass, which clips to the view and walks the layers in order. For each layer it builds the
 * layer's transform and asks the layer's spatial index for candidate features. It then either
 * fills point symbols or turns each feature into screen geometry that it fills and strokes, dashed
 * where the line style has a pattern. A label pass, when given, is begun before the first layer,
 * fed features as they are drawn, and draws its labels after the last layer; candidate, scratch
 * and dash buffers are reused across features and layers.
 */
#include "screens/data_viewer/map/map_vector_pass.h"

#include "map_view/dash_pieces.h"
#include "map_view/label_range.h"
#include "screens/data_viewer/map_color.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace formloom {

namespace {

using Type = MapGeometry::Type;

// Point symbols are drawn when their centre lies within this margin round the view.
constexpr double kPointMargin = 24.0;
// A fast pass never asks for more than the second zoom band.
constexpr double kFastZoomLimit = 3.9;
// Beyond half a stroke or a symbol's radius, how far past a strip's edge a feature may
// still colour pixels of the strip (anti-aliasing, rounding).
constexpr double kStripSlack = 2.0;
// The widest stroke drawn; wider widths from a file are drawn at this width.
constexpr double kWidestStroke = 4096.0;

bool isPointType(Type type)
{
    return type == Type::Point || type == Type::MultiPoint;
}

bool isPolygonType(Type type)
{
    return type == Type::Polygon || type == Type::MultiPolygon;
}

bool isPointLayer(const MapLayerSource& layer)
{
    // Decided by the layer's declared geometry type name, case-insensitively, so a name such as
    // "MultiPoint" also counts; drawPointLayer still skips features whose own geometry is not a
    // point type.
    return layer.geometryType.toLower().contains(QLatin1String("point"));
}

// The rectangle common to both; an empty one (or one with a NaN side) when they do not meet.
MapRect intersection(const MapRect& a, const MapRect& b)
{
    // Example: {0,0,10,10} and {5,5,20,20} give {5,5,10,10}; rectangles that do not meet give left
    // > right or top > bottom.
    return MapRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                   std::min(a.bottom, b.bottom)};
}

bool isEmpty(const MapRect& r)
{
    // Written as a negated <= so that a NaN side, which fails every comparison, also counts as
    // empty.
    return !(r.left <= r.right && r.top <= r.bottom);
}

class VectorPass {
public:
    // The pass holds references to the canvas, content and options, so it must not outlive them;
    // paintVectorContent keeps it within one call.
    VectorPass(MapCanvas& canvas, const MapFrameContent& content, const VectorPassOptions& options)
        : canvas_(canvas), content_(content), options_(options),
          view_(0.0, 0.0, content.size.width(), content.size.height())
    {}

    void run()
    {
        // The label pass is begun before any layer so that labels from every layer are placed
        // within one pass.
        if (options_.labels && options_.labelPass)
            options_.labelPass->beginPass(content_.size);
        // The save/restore pair gives the caller back its own clip after the view clip set here.
        canvas_.save();
        canvas_.clipRect(view_);
        for (const LayerDrawSource& layer : content_.layers)
            drawLayer(layer);
        // The labels go over every feature of every layer, as they go over the native texture.
        if (options_.labels && options_.labelPass)
            options_.labelPass->drawPlacedLabels(canvas_);
        canvas_.restore();
    }

private:
    bool labelsShow(const LayerDrawSource& layer) const
    {
        // Labels need the flag, a pass, and the layer's label range holding at the frame's zoom.
        return options_.labels && options_.labelPass && labelRangeHolds(layer.layer.labels, content_.zoom);
    }

    void drawLayer(const LayerDrawSource& layer)
    {
        // Built per layer because each layer brings its own converter.
        const DataMapTransform transform(content_.size, content_.extent, content_.pan, content_.useWebMercator,
                                         content_.zoom, layer.converter);
        const MapLayerStyle& style = layer.layer.style;
        const MapStroke stroke = layerStroke(style);
        const bool pointLayer = isPointLayer(layer.layer);
        // How far drawing reaches beyond the shape: the symbol radius for points, half the stroke
        // otherwise (a stroke of 6 gives 3).
        const double reach = pointLayer ? pointRadius(style) : stroke.width / 2.0;
        findCandidates(layer, transform, reach);
        if (pointLayer) {
            drawPointLayer(layer, transform);
            return;
        }
        const QColor fill = layerColor(style.fillColor, style.opacity * style.fillOpacity);
        const std::span<const double> pattern = dashPatternFor(style.lineStyle);
        // Example: content zoom 7 in a fast pass asks for geometry at 3.9; zoom 2 stays 2.
        const double zoom = options_.fast ? std::min(content_.zoom, kFastZoomLimit) : content_.zoom;
        const bool labels = labelsShow(layer);
        // The pass may work labels out ahead from the candidates; that ends with the layer's
        // features, also when drawing them fails, before the candidates change.
        struct Expectation {
            MapLabelPass* pass;
            const LayerDrawSource& layer;
            const DataMapTransform& transform;
            // Runs on every way out of drawLayer, including an exception while drawing, and ends
            // the expectation with an empty candidate list.
            ~Expectation()
            {
                if (pass)
                    pass->expectFeatureLabels(layer, {}, transform);
            }
        } expectation{labels ? options_.labelPass : nullptr, layer, transform};
        // The pass gets all candidates before drawing, then placeFeatureLabel once per feature in
        // the same order.
        if (labels)
            options_.labelPass->expectFeatureLabels(layer, candidates_, transform);
        for (const std::uint32_t index : candidates_) {
            const CompiledMapFeature& feature = *layer.layer.features[index];
            const Type type = feature.geometry().type();
            // A cached geometry may belong to a nearby view and is moved into this one by its
            // placement; geometry built afresh into scratch_ is already in this view, so its
            // placement is the identity.
            if (options_.preparedGeometry) {
                const std::shared_ptr<const PreparedGeometry> prepared =
                    prepareGeometry(*options_.preparedGeometry, feature, layer.display(index), transform, zoom);
                drawPrepared(*prepared, prepared->placementUnder(transform), type, style, stroke, fill, pattern);
            } else {
                buildPreparedGeometry(geometryForZoom(feature.geometry(), zoom), layer.display(index), transform,
                                      scratch_);
                drawPrepared(scratch_, ScreenPlacement{}, type, style, stroke, fill, pattern);
            }
            if (labels)
                options_.labelPass->placeFeatureLabel(layer, index, transform);
        }
    }

    // The features near the view, in feature order; within a strip only those that can
    // reach it, `reach` logical pixels being how far a feature draws beyond its shape.
    void findCandidates(const LayerDrawSource& layer, const DataMapTransform& transform, double reach)
    {
        MapRect query = visibleProjectedRect(transform, content_.size);
        // The query is narrowed to the strip only when the layer shows no labels, so a label pass
        // always gets every feature near the view.
        if (options_.strip && !labelsShow(layer)) {
            // Example: with a reach of 3 the strip grows by 5 logical pixels on each side.
            const QRectF strip = options_.strip->adjusted(-reach - kStripSlack, -reach - kStripSlack,
                                                          reach + kStripSlack, reach + kStripSlack);
            const QPointF a = transform.projectedAtScreen(strip.topLeft());
            const QPointF b = transform.projectedAtScreen(strip.bottomRight());
            const MapRect near = rectSpanning(a.x(), a.y(), b.x(), b.y());
            // A NaN reach leaves the query as it is.
            if (!std::isnan(near.left + near.top + near.right + near.bottom))
                query = intersection(query, near);
        }
        // Cleared before the empty test so an empty query leaves no candidates from the previous
        // layer.
        candidates_.clear();
        if (isEmpty(query))
            return;
        // The feature count bounds the indexes; results come in feature order, so features draw in
        // file order.
        layer.index->queryInFeatureOrder(query, layer.layer.features.size(), candidates_);
    }

    void drawPointLayer(const LayerDrawSource& layer, const DataMapTransform& transform)
    {
        const MapLayerStyle& style = layer.layer.style;
        const QColor color = layerColor(style.fillColor, style.opacity);
        const double radius = pointRadius(style);
        // Example: an 800-pixel-wide view accepts centres from -24 up to, not including, 824.
        const QRectF bounds = view_.adjusted(-kPointMargin, -kPointMargin, kPointMargin, kPointMargin);
        const bool labels = labelsShow(layer);
        // Labels are collected while the symbols draw and placed after the layer's last symbol.
        pointLabels_.clear();
        for (const std::uint32_t index : candidates_) {
            // Point layers take geometry at the frame's own zoom, also in a fast pass.
            const GeometryAtZoom geometry = geometryForZoom(layer.layer.features[index]->geometry(), content_.zoom);
            if (!isPointType(geometry.type()) || geometry.partCount() == 0)
                continue;
            const std::span<const double> display = layer.display(index);
            // Entries of the part index coordinate pairs: point j lies at display[2*part[j]] and
            // display[2*part[j]+1].
            const DecimatedPart part = geometry.part(0);
            for (std::size_t j = 0; j < part.size(); ++j) {
                const QPointF p = transform.projectedPoint(display[2 * part[j]], display[2 * part[j] + 1]);
                // The bounds are half-open, and the test is negated so a NaN coordinate also skips
                // the point.
                if (!(bounds.left() <= p.x() && p.x() < bounds.right() && bounds.top() <= p.y() &&
                      p.y() < bounds.bottom()))
                    continue;
                canvas_.fillCircle(p, radius, color);
                if (labels)
                    pointLabels_.emplace_back(index, p);
            }
        }
        for (const auto& [index, p] : pointLabels_)
            options_.labelPass->placePointFeatureLabelAt(layer, index, p);
    }

    void drawPrepared(const PreparedGeometry& prepared, const ScreenPlacement& placement, Type type,
                      const MapLayerStyle& style, const MapStroke& stroke, const QColor& fill,
                      std::span<const double> pattern)
    {
        std::span<const QPointF> points = prepared.points;
        // Cached geometry is mapped into the reused placed_ buffer rather than changed in place.
        if (!placement.isIdentity()) {
            placed_.resize(points.size());
            std::transform(points.begin(), points.end(), placed_.begin(), [&](QPointF p) { return placement.map(p); });
            points = placed_;
        }
        // Point features in a layer not declared as points still draw as circles at their prepared
        // points.
        if (isPointType(type)) {
            const QColor color = layerColor(style.fillColor, style.opacity);
            const double radius = pointRadius(style);
            for (const QPointF p : points)
                canvas_.fillCircle(p, radius, color);
            return;
        }
        // With no contours there is nothing to fill or stroke.
        if (prepared.contourEnds.empty())
            return;
        // The fill comes first so the outline is drawn over it.
        if (isPolygonType(type))
            canvas_.fillPath(points, prepared.contourEnds, fill);
        drawStyledPath(points, prepared.contourEnds, prepared.closedContours, stroke, pattern);
    }

    void drawStyledPath(std::span<const QPointF> points, std::span<const std::uint32_t> contourEnds, bool closed,
                        const MapStroke& stroke, std::span<const double> pattern)
    {
        if (pattern.empty()) {
            canvas_.strokePath(points, contourEnds, closed, stroke);
            return;
        }
        // Dashes are walked only inside the view grown by more than the stroke's width, so
        // the ends cut there and their caps stay out of sight.
        const double grow = stroke.width + kStripSlack;
        const QRectF clip = view_.adjusted(-grow, -grow, grow, grow);
        std::size_t begin = 0;
        // contourEnds are running end offsets into points: ends {4, 9} give the contours [0,4) and
        // [4,9).
        for (const std::uint32_t end : contourEnds) {
            dashes_.clear();
            appendDashes(points.subspan(begin, end - begin), closed, pattern, clip, dashes_);
            for (std::size_t d = 0; d < dashes_.size(); ++d) {
                const std::span<const QPointF> piece = dashes_.piece(d);
                // Each dash is drawn as an open path of a single contour ending at its own size.
                const std::uint32_t pieceEnd[] = {static_cast<std::uint32_t>(piece.size())};
                canvas_.strokePath(piece, pieceEnd, false, stroke);
            }
            begin = end;
        }
    }

    MapCanvas& canvas_;
    const MapFrameContent& content_;
    const VectorPassOptions& options_;
    const QRectF view_;
    std::vector<std::uint32_t> candidates_;
    PreparedGeometry scratch_;
    std::vector<QPointF> placed_;
    DashPieces dashes_;
    std::vector<std::pair<std::uint32_t, QPointF>> pointLabels_;
};

} // namespace

MapStroke layerStroke(const MapLayerStyle& style)
{
    // Example: NaN, infinite, zero or negative widths give 0 (a hairline); 10000 gives 4096; 3
    // stays 3.
    const double width =
        std::isfinite(style.strokeWidth) && style.strokeWidth > 0.0 ? std::min(style.strokeWidth, kWidestStroke) : 0.0;
    return MapStroke{layerColor(style.strokeColor, style.opacity), width, Qt::RoundCap, Qt::RoundJoin, true};
}

double pointRadius(const MapLayerStyle& style)
{
    // Example: point size 2 gives 1.5, 10 gives 5; a NaN size also gives 1.5, since std::max
    // returns its first argument when the comparison fails.
    return std::min(std::max(1.5, style.pointSize / 2.0), kWidestStroke);
}

void paintVectorContent(MapCanvas& canvas, const MapFrameContent& content, const VectorPassOptions& options)
{
    // With fewer than four extent values nothing is drawn, and the label pass is not begun.
    if (content.extent.size() < 4)
        return;
    VectorPass(canvas, content, options).run();
}

} // namespace formloom
