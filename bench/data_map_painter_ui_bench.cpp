// The Data Viewer's vector painter on a UTM layer of 1,000,000 vertices (100,000 ten-point
// lines) in a 1600 × 1200 view over a blank basemap, in Web Mercator display: what the UI
// thread spends on a frame while the user interacts, on a selection change and on a
// rebuild that changes nothing; the quick drawing when no frame can stand in; a dashed
// line 1,000 pixels long at zoom 1 drawn at the highest zoom; and the settled frame drawn
// in strips on every core and in one pass. Runs offscreen with an application of its own.
#include "core/parallel_for.h"
#include "screens/data_viewer/map/data_map_painter.h"
#include "screens/data_viewer/map/map_vector_pass.h"
#include "screens/data_viewer/map/painter_map_canvas.h"

#include "million_vertex_layer.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "offscreen_bench_main.h"

using namespace formloom;
using namespace formloom::bench;

namespace {

const QSizeF kView(1600, 1200);

// One map view with its caches, its layer list and a target the size of the view.
struct View {
    std::vector<MapLayerSource> layers;
    std::shared_ptr<const std::vector<double>> extent;
    ViewportFrameCache frames;
    LayerViewCaches layerCaches;
    PreparedGeometryCache prepared;
    QImage target{kView.toSize(), QImage::Format_ARGB32_Premultiplied};

    explicit View(MapLayerSource layer)
    {
        layers.push_back(std::move(layer));
        extent = std::make_shared<const std::vector<double>>(viewExtent(layers[0], true));
    }

    DataMapPainter::Inputs inputs() const
    {
        DataMapPainter::Inputs in;
        in.layers = layers;
        in.extent = extent;
        in.useWebMercator = true;
        return in;
    }
    void paint(const DataMapPainter::Inputs& in)
    {
        target.fill(Qt::white);
        QPainter painter(&target);
        PainterMapCanvas canvas(painter);
        DataMapPainter(in, DataMapPainter::Context{frames, layerCaches, prepared}).paint(canvas, kView);
    }
};

View& millionVertexView()
{
    static View view(makeLayer(100'000, 10));
    return view;
}

// A settled frame in the cache, as after the view came to rest.
View& settledView()
{
    View& view = millionVertexView();
    view.paint(view.inputs());
    return view;
}

void BM_InteractingFrame(benchmark::State& state)
{
    View& view = settledView();
    DataMapPainter::Inputs in = view.inputs();
    in.interacting = true;
    int step = 0;
    for (auto _ : state) {
        in.zoom = 1.0 + 0.01 * (step % 50);
        in.pan = QPointF(step % 37, -(step % 23));
        ++step;
        view.paint(in);
    }
}

void BM_SelectionChange(benchmark::State& state)
{
    View& view = settledView();
    DataMapPainter::Inputs in = view.inputs();
    in.selectedLayer = &view.layers[0];
    std::size_t step = 0;
    for (auto _ : state) {
        in.selectedFeature = view.layers[0].features[(step++ * 7919) % view.layers[0].features.size()];
        view.paint(in);
    }
}

// A rebuild of the map view for something elsewhere on the screen: a new painter with a
// new extent list of the same numbers, whose repaint test says yes.
void BM_RebuildWithNothingChanged(benchmark::State& state)
{
    View& view = settledView();
    const bool withBlit = state.range(0) != 0;
    for (auto _ : state) {
        DataMapPainter::Inputs in = view.inputs();
        in.extent = std::make_shared<const std::vector<double>>(*view.extent);
        if (withBlit) {
            view.paint(in);
        } else {
            // The painter's own decision, the cached frame's copy onto the screen aside.
            DataMapPainter painter(in, DataMapPainter::Context{view.frames, view.layerCaches, view.prepared});
            const FrameIdentity identity{
                painter.frameContent(QSizeF()).signature, *in.extent, true, 1.0, QPointF(), kView};
            benchmark::DoNotOptimize(view.frames.matches(identity));
        }
    }
    state.SetLabel(withBlit ? "with the frame drawn onto the view" : "deciding only");
}

// An edit of the style during a gesture: no frame can stand in, the vectors are drawn at once.
void BM_QuickDrawingWhileInteracting(benchmark::State& state)
{
    View& view = millionVertexView();
    DataMapPainter::Inputs in = view.inputs();
    in.interacting = true;
    in.zoom = state.range(0);
    for (auto _ : state) {
        view.layers[0].style.strokeWidth = view.layers[0].style.strokeWidth == 2.0 ? 2.5 : 2.0;
        view.paint(in);
    }
    view.layers[0].style.strokeWidth = 2.0;
    state.SetLabel("zoom " + std::to_string(state.range(0)));
}

// A dashed line 1,000 px long at zoom 1 (the extent's scale is 1.56 there), through the
// view's centre, drawn at the highest zoom of a view without usable basemap (1,000,000):
// about 60 million dashes along its whole length, of which the view shows about a hundred.
void BM_DashedLineAtHighestZoom(benchmark::State& state)
{
    const double zoom = static_cast<double>(state.range(0));
    std::vector<MapLayerSource> layers{MapLayerSource(
        QStringLiteral("dashed"), QStringLiteral("Dashed"), QString(), QStringLiteral("line"),
        MapFeatureList({makeMapFeature(1, MapGeometry::lineString({179.5, 290, 820.5, 310}), MapAttributes())}), {},
        {0, 0, 1000, 600}, std::nullopt)};
    layers[0].style.lineStyle = QStringLiteral("dashed");
    LayerViewCaches caches;
    MapFrameContent content;
    content.layers.push_back(caches.drawSource(layers[0], false));
    content.extent = layers[0].extent;
    content.zoom = zoom;
    content.size = kView;
    content.pan = QPointF(3, -2);
    QImage target(kView.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        PainterMapCanvas canvas(painter);
        paintVectorContent(canvas, content, VectorPassOptions{});
    }
    const DataMapTransform transform(kView, content.extent, content.pan, false, zoom);
    const QPointF a = transform.point(179.5, 290);
    const QPointF b = transform.point(820.5, 310);
    state.counters["dashes_along_line"] = std::hypot(b.x() - a.x(), b.y() - a.y()) / 16.0;
    state.SetLabel("zoom " + std::to_string(state.range(0)));
}

// The settled frame of the whole layer (every feature in view), in strips on every core
// (0) or in one pass (1).
void BM_SettledFrame(benchmark::State& state)
{
    View& view = millionVertexView();
    const MapFrameContent content =
        DataMapPainter(view.inputs(), DataMapPainter::Context{view.frames, view.layerCaches, view.prepared})
            .frameContent(kView);
    const std::size_t strips = static_cast<std::size_t>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(SettledFrameRenderer::render(content, {}, strips).cacheKey());
    state.counters["cores"] = static_cast<double>(processorCount());
    state.SetLabel(strips == 1 ? "one pass" : "in strips on every core");
}

} // namespace

BENCHMARK(BM_InteractingFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWithNothingChanged)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickDrawingWhileInteracting)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DashedLineAtHighestZoom)->Arg(1)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SettledFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return formloom::bench::runBenchmarksOffscreen<QGuiApplication>(argc, argv);
}
