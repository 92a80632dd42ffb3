/*
 * Paints the Data Viewer map frame from a set of inputs, and tells from those inputs whether a new
 * painter must repaint. Visible layers become frame content, which is then drawn in one of two
 * ways. In labels-only mode it goes through a fresh label pass. Otherwise it goes through the
 * viewport frame cache: the exact cached frame, the last frame moved to the new view, a frame
 * rendered on the spot, or a quick vector drawing, while a background renderer, when present, is
 * asked for the settled frame. The selected feature's amber highlight is then stroked over the
 * result by SelectionHighlight.
 */
#include "screens/data_viewer/map/data_map_painter.h"

#include "map_view/content_signature.h"
#include "map_view/geometry_at_zoom.h"
#include "screens/data_viewer/map/map_vector_pass.h"

#include <algorithm>
#include <cmath>

namespace formloom {

namespace {

using Type = MapGeometry::Type;

const QColor kSelectionAmber(0xFF, 0xC1, 0x07);
// The highlight is 2 wider than the layer's stroke but never under 3; a point's ring has half the
// point size plus 4 as radius, never under 9 (point size 6 gives 3 + 4 = 7, so 9).
constexpr double kSelectionWidthGrowth = 2.0;
constexpr double kThinnestSelection = 3.0;
constexpr double kSelectionRingGrowth = 4.0;
constexpr double kSmallestSelectionRing = 9.0;
// A line's last point is added to its highlight when it lies farther than this from the
// last point kept.
constexpr double kLastPointGap = 0.01;

// The least screen distance between the points of a highlighted line at a zoom: 2.4 in
// the first zoom band, then 1.35, 0.7 and 0.3.
double highlightSpacing(double zoom)
{
    constexpr double kSpacing[] = {2.4, 1.35, 0.7, 0.3};
    // The table has four entries, so zoomBand must give 0 to 3 here.
    return kSpacing[zoomBand(zoom)];
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Draws the highlight of one selected feature.
class SelectionHighlight {
public:
    SelectionHighlight(MapCanvas& canvas, const DataMapTransform& transform, const MapLayerStyle& style, double zoom)
        : canvas_(canvas), transform_(transform), zoom_(zoom)
    {
        // Only the colour and width of the layer's stroke change; its other settings carry over
        // (width 1 gives max(3, 3) = 3, width 2 gives 4).
        stroke_ = layerStroke(style);
        stroke_.color = kSelectionAmber;
        stroke_.width = std::max(stroke_.width + kSelectionWidthGrowth, kThinnestSelection);
        ringRadius_ = std::max(style.pointSize / 2.0 + kSelectionRingGrowth, kSmallestSelectionRing);
    }

    void draw(const MapGeometry& geometry)
    {
        switch (geometry.type()) {
        case Type::Point:
        case Type::MultiPoint:
            // Every position of a point or multi-point gets its own ring; unlike lines, nothing is
            // thinned.
            for (std::size_t i = 0; i < geometry.positionCount(); ++i)
                canvas_.strokeCircle(screen(geometry.coordinates(), i), ringRadius_, stroke_);
            return;
        case Type::LineString:
        case Type::MultiLineString:
            for (std::size_t part = 0; part < geometry.partCount(); ++part)
                drawLine(geometry.part(part));
            return;
        case Type::Polygon:
        case Type::MultiPolygon:
            for (std::size_t ring = 0; ring < geometry.partCount(); ++ring)
                drawRing(geometry.part(ring));
            return;
        // Geometry of another type has no highlight.
        case Type::Other:
            return;
        }
    }

private:
    QPointF screen(std::span<const double> xy, std::size_t position) const
    {
        // Coordinates are interleaved, so position i is at 2i and 2i + 1, run through the layer's
        // converter like the drawn geometry.
        return transform_.point(xy[2 * position], xy[2 * position + 1]);
    }

    // A line through its points, leaving out those closer than the zoom's spacing to the
    // last one kept.
    void drawLine(std::span<const double> xy)
    {
        const std::size_t count = xy.size() / 2;
        if (count < 2)
            return;
        const double spacing = highlightSpacing(zoom_);
        // The first point is always kept; each later point is kept only when it is at least the
        // spacing from the last kept one. With spacing 2.4 and points at x = 0, 1, 2, 3, only 0
        // and 3 stay.
        points_.assign(1, screen(xy, 0));
        for (std::size_t i = 1; i < count; ++i) {
            const QPointF p = screen(xy, i);
            if (distance(p, points_.back()) >= spacing)
                points_.push_back(p);
        }
        // The true end is added unless it already sits within 0.01 of the last kept point, so
        // thinning never shortens the line.
        const QPointF last = screen(xy, count - 1);
        if (distance(last, points_.back()) > kLastPointGap)
            points_.push_back(last);
        // A line whose points all collapsed onto its first one draws nothing.
        if (points_.size() < 2)
            return;
        // The whole thinned line is one part ending at its last point, drawn open.
        const std::uint32_t end[] = {static_cast<std::uint32_t>(points_.size())};
        canvas_.strokePath(points_, end, false, stroke_);
    }

    void drawRing(std::span<const double> xy)
    {
        // Polygon rings keep every point and are drawn closed.
        const std::size_t count = xy.size() / 2;
        if (count == 0)
            return;
        points_.clear();
        for (std::size_t i = 0; i < count; ++i)
            points_.push_back(screen(xy, i));
        const std::uint32_t end[] = {static_cast<std::uint32_t>(points_.size())};
        canvas_.strokePath(points_, end, true, stroke_);
    }

    MapCanvas& canvas_;
    const DataMapTransform& transform_;
    double zoom_;
    MapStroke stroke_;
    double ringRadius_ = kSmallestSelectionRing;
    std::vector<QPointF> points_;
};

} // namespace

DataMapPainter::DataMapPainter(Inputs inputs, Context context)
    : inputs_(std::move(inputs)), context_(std::move(context))
{}

bool DataMapPainter::shouldRepaint(const DataMapPainter& previous) const
{
    const Inputs& a = inputs_;
    const Inputs& b = previous.inputs_;
    // Layers count as the same when they are the same storage of the same length; their contents
    // are not compared, so a change made in place does not by itself ask for a repaint.
    const bool sameLayers = a.layers.data() == b.layers.data() && a.layers.size() == b.layers.size();
    return !(sameLayers && a.extent == b.extent && a.zoom == b.zoom && samePoint(a.pan, b.pan) &&
             a.selectedLayer == b.selectedLayer && a.selectedFeature == b.selectedFeature &&
             a.useWebMercator == b.useWebMercator && a.interacting == b.interacting && a.labelsOnly == b.labelsOnly);
}

MapFrameContent DataMapPainter::frameContent(QSizeF size) const
{
    MapFrameContent content;
    for (const MapLayerSource& layer : inputs_.layers) {
        // Hidden layers are left out of the content, although the signature below is taken over
        // all layers.
        if (layer.visible)
            content.layers.push_back(context_.layerCaches.drawSource(layer, inputs_.useWebMercator));
    }
    if (inputs_.extent)
        content.extent = *inputs_.extent;
    content.zoom = inputs_.zoom;
    content.pan = inputs_.pan;
    content.useWebMercator = inputs_.useWebMercator;
    content.size = size;
    content.signature = contentSignature(inputs_.layers);
    return content;
}

void DataMapPainter::paint(MapCanvas& canvas, QSizeF size)
{
    // The map view always hands a four-number extent; without one there is nothing to fit.
    if (!inputs_.extent || inputs_.extent->size() < 4)
        return;
    // Labels-only painting draws neither the cached frame nor the selection; with no label factory
    // it draws nothing.
    if (inputs_.labelsOnly) {
        if (context_.labels) {
            const std::unique_ptr<MapLabelPass> pass = context_.labels();
            pass->beginPass(size);
            pass->paintLabelsOnly(canvas, frameContent(size));
        }
        return;
    }
    paintFull(canvas, size);
    paintSelection(canvas, size);
}

void DataMapPainter::paintFull(MapCanvas& canvas, QSizeF size)
{
    ViewportFrameCache& cache = context_.frameCache;
    const std::vector<double>& extent = *inputs_.extent;
    const std::uint64_t signature = contentSignature(inputs_.layers);
    const bool transformable = cache.canTransform(signature, extent, inputs_.useWebMercator);
    // Frames are made elsewhere only when a renderer exists and quick drawing is off.
    const bool rendersElsewhere = context_.renderer && !context_.quickDrawing;
    // While interacting, the moved cached frame is preferred, then a background request, and the
    // quick vector drawing only as the last choice.
    if (inputs_.interacting) {
        if (transformable)
            cache.drawTransformed(canvas, extent, inputs_.pan, size, inputs_.useWebMercator, inputs_.zoom);
        else if (rendersElsewhere)
            paintWhileRendering(canvas, std::make_shared<const MapFrameContent>(frameContent(size)));
        else
            paintFast(canvas, frameContent(size));
        return;
    }
    // Nothing that the frame shows has changed (a rebuild for a new selection, or for
    // something elsewhere on the screen): the cached frame is the frame.
    if (cache.matches(FrameIdentity{signature, extent, inputs_.useWebMercator, inputs_.zoom, inputs_.pan, size})) {
        cache.drawExact(canvas);
        return;
    }
    auto content = std::make_shared<const MapFrameContent>(frameContent(size));
    // Without a renderer the settled frame, labels included, is rendered here, stored and drawn,
    // so this paint waits for it.
    if (!context_.renderer) {
        cache.replace(SettledFrameRenderer::identityOf(*content),
                      SettledFrameRenderer::render(*content, context_.labels));
        cache.drawExact(canvas);
        return;
    }
    // Until the frame arrives the view shows the last one, moved to the new view, or the
    // quick drawing when that frame shows other content.
    if (rendersElsewhere && !transformable) {
        paintWhileRendering(canvas, std::move(content));
        return;
    }
    // The request goes out first; meanwhile the old frame moved to the new view stands in, or the
    // quick drawing when the cache cannot be moved.
    context_.renderer->request(content, context_.labels);
    if (transformable)
        cache.drawTransformed(canvas, extent, inputs_.pan, size, inputs_.useWebMercator, inputs_.zoom);
    else
        paintFast(canvas, *content);
}

void DataMapPainter::paintFast(MapCanvas& canvas, const MapFrameContent& content)
{
    VectorPassOptions options;
    options.fast = true;
    options.preparedGeometry = &context_.preparedGeometry;
    paintVectorContent(canvas, content, options);
}

void DataMapPainter::paintWhileRendering(MapCanvas& canvas, std::shared_ptr<const MapFrameContent> content)
{
    const ViewportFrameCache& cache = context_.frameCache;
    const FrameIdentity& last = cache.identity();
    // A frame of other content still shows the map where it is, as long as it was drawn for
    // the same extent in the same display system.
    if (cache.hasImage() && last.useWebMercator == inputs_.useWebMercator && sameExtent(last.extent, content->extent))
        cache.drawTransformed(canvas, content->extent, inputs_.pan, content->size, inputs_.useWebMercator,
                              inputs_.zoom);
    context_.renderer->request(std::move(content), context_.labels);
}

void DataMapPainter::paintSelection(MapCanvas& canvas, QSizeF size) const
{
    // Without a feature, its layer and a four-number extent there is no highlight.
    if (!inputs_.selectedFeature || !inputs_.selectedLayer || !inputs_.extent || inputs_.extent->size() < 4)
        return;
    const MapLayerSource& layer = *inputs_.selectedLayer;
    // The converter is needed only when display coordinates are Web Mercator; otherwise the
    // transform works on the layer's coordinates as they are.
    const std::optional<CoordinateConverter> converter =
        inputs_.useWebMercator ? context_.layerCaches.forLayer(layer).converter() : std::nullopt;
    const DataMapTransform transform(size, *inputs_.extent, inputs_.pan, inputs_.useWebMercator, inputs_.zoom,
                                     converter);
    canvas.save();
    // The highlight is clipped to the view, so rings and strokes near the edge do not spill
    // outside it.
    canvas.clipRect(QRectF(0.0, 0.0, size.width(), size.height()));
    SelectionHighlight(canvas, transform, layer.style, inputs_.zoom).draw(inputs_.selectedFeature->geometry());
    canvas.restore();
}

} // namespace formloom
