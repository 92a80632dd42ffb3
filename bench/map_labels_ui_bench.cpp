// The Data Viewer's label pass in a 1600 × 1200 view, drawn on an image as the settled frame
// and the labels-only frame draw it: over 100,000 point candidates (every point in view,
// each with a text of its own), and over a 100,000-feature line layer (the painter
// benchmark's ten-point UTM lines at zoom 1 in Web Mercator display, and lines long enough
// for their labels all over the view). Counters give the labels placed and the texts laid
// out per pass; the long lines are also timed on a canvas that draws nothing, which parts
// the choosing of labels from the drawing of them, and as the first pass of a new view,
// which has no fonts, glyph images or texts of passes before. Runs offscreen with an
// application of its own.
#include "map_view/data_map_transform.h"
#include "map_view/layer_view_caches.h"
#include "screens/data_viewer/map/data_map_label_pass.h"
#include "screens/data_viewer/map/painter_map_canvas.h"

#include "million_vertex_layer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <numbers>
#include <random>

#include "offscreen_bench_main.h"

using namespace formloom;
using namespace formloom::bench;

namespace {

const QSizeF kView(1600, 1200);
constexpr std::size_t kFeatures = 100'000;

// The features again, each named "<prefix> <id>" under "name", labelled by it.
MapLayerSource named(MapLayerSource layer, const QString& prefix)
{
    const MapAttributeNames names(std::vector<QString>{QStringLiteral("name")});
    std::vector<MapFeaturePointer> features;
    features.reserve(layer.features.size());
    for (const MapFeaturePointer& f : layer.features)
        features.push_back(makeMapFeature(f->id(), f->geometry(),
                                          MapAttributes(names, {QStringLiteral("%1 %2").arg(prefix).arg(f->id())})));
    MapLayerSource out(layer.id, layer.name, QString(), layer.geometryType, std::move(features),
                       {QStringLiteral("name")}, layer.extent, layer.crsWkt);
    out.labels.enabled = true;
    out.labels.field = QStringLiteral("name");
    return out;
}

// `count` features spread evenly at random over a 1600 × 1200 extent shown whole: points,
// or ten-point lines of 40 to 200 pixels in any direction, gently bent.
MapLayerSource spreadLayer(bool points)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0.0, kView.width());
    std::uniform_real_distribution<double> y(0.0, kView.height());
    std::uniform_real_distribution<double> length(40.0, 200.0);
    std::uniform_real_distribution<double> direction(0.0, 2.0 * std::numbers::pi);
    std::uniform_real_distribution<double> bend(-0.15, 0.15);
    std::vector<MapFeaturePointer> features;
    features.reserve(kFeatures);
    for (std::size_t id = 1; id <= kFeatures; ++id) {
        double px = x(random);
        double py = y(random);
        if (points) {
            features.push_back(makeMapFeature(std::int64_t(id), MapGeometry::point(px, py), MapAttributes()));
            continue;
        }
        const double step = length(random) / 9.0;
        double angle = direction(random);
        std::vector<double> xy;
        for (int i = 0; i < 10; ++i) {
            xy.push_back(px);
            xy.push_back(py);
            px += step * std::cos(angle);
            py += step * std::sin(angle);
            angle += bend(random);
        }
        features.push_back(makeMapFeature(std::int64_t(id), MapGeometry::lineString(std::move(xy)), MapAttributes()));
    }
    return MapLayerSource(QStringLiteral("spread"), QStringLiteral("Spread"), QString(),
                          points ? QStringLiteral("point") : QStringLiteral("line"), std::move(features), {},
                          {0, 0, kView.width(), kView.height()}, std::nullopt);
}

// One labelled layer in the view, with what a pass over it needs.
struct LabelView {
    MapLayerSource layer;
    bool webMercator;
    std::vector<double> extent;
    LayerViewCaches caches;
    LayerDrawSource source{caches.drawSource(layer, webMercator)};
    DataMapTransform transform{kView, extent, QPointF(), webMercator, 1.0, source.converter};
    QImage target{kView.toSize(), QImage::Format_ARGB32_Premultiplied};
    MapLabelPassFactory passes = makeMapLabelPassFactory();

    LabelView(MapLayerSource l, bool useWebMercator)
        : layer(std::move(l)), webMercator(useWebMercator), extent(viewExtent(layer, useWebMercator))
    {}
};

LabelView& pointView()
{
    static LabelView view(named(spreadLayer(true), QStringLiteral("Station")), false);
    return view;
}

LabelView& utmLineView()
{
    static LabelView view(named(makeLayer(kFeatures, 10), QStringLiteral("Road")), true);
    return view;
}

LabelView& longLineView()
{
    static LabelView view(named(spreadLayer(false), QStringLiteral("Road")), false);
    return view;
}

// A canvas that draws nothing: what the pass costs to choose its labels, without the
// toolkit drawing them.
class PlacingOnlyCanvas final : public MapCanvas {
public:
    void save() override {}
    void restore() override {}
    void clipRect(const QRectF&) override {}
    void strokePath(std::span<const QPointF>, std::span<const std::uint32_t>, bool, const MapStroke&) override {}
    void fillPath(std::span<const QPointF>, std::span<const std::uint32_t>, const QColor&) override {}
    void fillCircle(QPointF, double, const QColor&) override {}
    void strokeCircle(QPointF, double, const MapStroke&) override {}
    void drawImage(const QImage&, const QRectF&, bool) override {}
    void drawLabel(const MapLabelText&, QPointF, double, const QColor&, const QColor&) override {}
};

void report(benchmark::State& state, const DataMapLabelPass& pass)
{
    state.counters["labels"] = pass.labelCount();
    state.counters["textsLaidOut"] = double(pass.textsLaidOut());
}

// Point symbol labels as the settled frame asks for them: every point, at its screen position.
void BM_PointSymbolLabels100k(benchmark::State& state)
{
    LabelView& view = pointView();
    std::vector<QPointF> screen;
    for (std::size_t i = 0; i < kFeatures; ++i) {
        const double* xy = view.source.display(i).data();
        screen.push_back(view.transform.projectedPoint(xy[0], xy[1]));
    }
    for (auto _ : state) {
        view.target.fill(Qt::white);
        QPainter painter(&view.target);
        PainterMapCanvas canvas(painter);
        const std::unique_ptr<MapLabelPass> pass = view.passes();
        pass->beginPass(kView);
        for (std::size_t i = 0; i < kFeatures; ++i)
            pass->placePointFeatureLabelAt(view.source, i, screen[i]);
        pass->drawPlacedLabels(canvas);
        painter.end();
        report(state, static_cast<DataMapLabelPass&>(*pass));
    }
}
BENCHMARK(BM_PointSymbolLabels100k)->Unit(benchmark::kMillisecond);

// Every feature of the layer, in order.
std::vector<std::uint32_t> everyFeature()
{
    std::vector<std::uint32_t> features(kFeatures);
    std::iota(features.begin(), features.end(), 0u);
    return features;
}

// Feature labels as the settled frame asks for them, one feature after another in order,
// the pass told beforehand which features come. A view keeps its label fonts, glyph images
// and texts from pass to pass; `firstPass` times each pass as a new view's first one.
void featureLabels(benchmark::State& state, LabelView& view, bool firstPass = false)
{
    const std::vector<std::uint32_t> features = everyFeature();
    for (auto _ : state) {
        view.target.fill(Qt::white);
        QPainter painter(&view.target);
        PainterMapCanvas canvas(painter);
        const std::unique_ptr<MapLabelPass> pass = firstPass ? makeMapLabelPassFactory()() : view.passes();
        pass->beginPass(kView);
        pass->expectFeatureLabels(view.source, features, view.transform);
        for (std::size_t i = 0; i < kFeatures; ++i)
            pass->placeFeatureLabel(view.source, i, view.transform);
        pass->drawPlacedLabels(canvas);
        painter.end();
        report(state, static_cast<DataMapLabelPass&>(*pass));
    }
}

void BM_LineLabels100kUtmZoom1(benchmark::State& state)
{
    featureLabels(state, utmLineView());
}
BENCHMARK(BM_LineLabels100kUtmZoom1)->Unit(benchmark::kMillisecond);

void BM_LineLabels100kLongLines(benchmark::State& state)
{
    featureLabels(state, longLineView());
}
BENCHMARK(BM_LineLabels100kLongLines)->Unit(benchmark::kMillisecond);

void BM_LineLabels100kLongLinesFirstPass(benchmark::State& state)
{
    featureLabels(state, longLineView(), true);
}
BENCHMARK(BM_LineLabels100kLongLinesFirstPass)->Unit(benchmark::kMillisecond);

// The same pass on a canvas that draws nothing: the search and the tests alone.
void BM_LineLabels100kLongLinesPlacingOnly(benchmark::State& state)
{
    LabelView& view = longLineView();
    PlacingOnlyCanvas canvas;
    const std::vector<std::uint32_t> features = everyFeature();
    for (auto _ : state) {
        const std::unique_ptr<MapLabelPass> pass = view.passes();
        pass->beginPass(kView);
        pass->expectFeatureLabels(view.source, features, view.transform);
        for (std::size_t i = 0; i < kFeatures; ++i)
            pass->placeFeatureLabel(view.source, i, view.transform);
        pass->drawPlacedLabels(canvas);
        report(state, static_cast<DataMapLabelPass&>(*pass));
    }
}
BENCHMARK(BM_LineLabels100kLongLinesPlacingOnly)->Unit(benchmark::kMillisecond);

// The labels-only frame over the native texture: the spatial query and every candidate.
void labelsOnly(benchmark::State& state, LabelView& view)
{
    MapFrameContent content;
    content.layers.push_back(view.source);
    content.extent = view.extent;
    content.useWebMercator = view.webMercator;
    content.size = kView;
    for (auto _ : state) {
        view.target.fill(Qt::transparent);
        QPainter painter(&view.target);
        PainterMapCanvas canvas(painter);
        const std::unique_ptr<MapLabelPass> pass = view.passes();
        pass->beginPass(kView);
        pass->paintLabelsOnly(canvas, content);
        painter.end();
        report(state, static_cast<DataMapLabelPass&>(*pass));
    }
}

void BM_LabelsOnlyPoints100k(benchmark::State& state)
{
    labelsOnly(state, pointView());
}
BENCHMARK(BM_LabelsOnlyPoints100k)->Unit(benchmark::kMillisecond);

void BM_LabelsOnlyLines100kUtmZoom1(benchmark::State& state)
{
    labelsOnly(state, utmLineView());
}
BENCHMARK(BM_LabelsOnlyLines100kUtmZoom1)->Unit(benchmark::kMillisecond);

void BM_LabelsOnlyLongLines100k(benchmark::State& state)
{
    labelsOnly(state, longLineView());
}
BENCHMARK(BM_LabelsOnlyLongLines100k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksOffscreen<QGuiApplication>(argc, argv);
}
