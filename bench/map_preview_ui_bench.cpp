// The map view's UI-thread time for a gesture over a UTM layer of 1,000,000 vertices
// (100,000 ten-point lines) in a 1600 × 1200 view: one wheel step (the event and every
// frame of its 105 ms animation until the view is idle again) and one drag step (a pointer
// move and the repaint it causes), with no basemap (the texture of a recording native
// renderer under the labels) and over a basemap (tiles under the full painter). The UI
// thread's CPU time is counted; waiting for the animation's ticks costs none.
#include "screens/data_viewer/map/data_map_preview.h"

#include "native_map/native_map_plugin.h"
#include "platform/engine/engine.h"
#include "services/native_map_renderer_service.h"
#include "support/recording_native_map_renderer.h"

#include "million_vertex_layer.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

#include "offscreen_bench_main.h"

using namespace formloom;

namespace {

const QSize kView(1600, 1200);

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the event loop for `ms` of wall time, blocking while there is nothing to do.
void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Tiles from memory: one 256-pixel image drawn over the whole view, as a tile layer with
// every tile at hand does.
class StillTiles final : public BasemapTileLayer {
public:
    explicit StillTiles(QWidget* parent) : widget_(new TileWidget(parent)) {}
    QWidget* widget() override { return widget_; }
    void showView(ViewerBasemap, const std::array<double, 4>&, double, QPointF pan) override
    {
        widget_->offset = pan;
        widget_->update();
    }

private:
    struct TileWidget : QWidget {
        explicit TileWidget(QWidget* parent) : QWidget(parent)
        {
            tile.fill(QColor(0xE8, 0xEE, 0xE4));
            QPainter p(&tile);
            p.setPen(QColor(0xB0, 0xBC, 0xA8));
            p.drawRect(0, 0, 255, 255);
        }
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            const int dx = static_cast<int>(offset.x()) % 256 - 256;
            const int dy = static_cast<int>(offset.y()) % 256 - 256;
            for (int y = dy; y < height(); y += 256)
                for (int x = dx; x < width(); x += 256)
                    p.drawPixmap(x, y, tile);
        }
        QPixmap tile{256, 256};
        QPointF offset;
    };
    TileWidget* widget_;
};

// Counts the paints of the view.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One map view over the layer, settled, with or without a basemap.
struct Bench {
    explicit Bench(bool basemap)
    {
        NativeMapPlugin::RegisterWithEngine(&engine, renderers.factory());
        DataMapPreview::Services services;
        services.renderer = NativeMapRendererService::create(engine.messenger());
        services.textures = &engine.textureRegistrar();
        services.tiles = [](QWidget* parent) { return std::make_unique<StillTiles>(parent); };
        view = std::make_unique<DataMapPreview>(std::move(services));
        view->resize(kView);
        view->show();
        layers.push_back(bench::makeLayer(100'000, 10));
        DataMapPreview::Inputs in;
        in.layers = layers;
        view->setInputs(in);
        if (basemap)
            view->selectBasemap(ViewerBasemap::openStreetMap);
        // The caches, the package for the renderer and the first settled frame are made off this thread.
        runEventsFor(6000);
        view->installEventFilter(&counter);
    }

    // A settled frame still being drawn on the pool is left to finish before the
    // application goes; it is cancelled, but a strip under way runs to its end.
    ~Bench()
    {
        view.reset();
        runEventsFor(3000);
    }

    void waitIdle()
    {
        while (view->isInteracting())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    platform::Engine engine{platform::EngineProject{}};
    test::RecordingRenderers renderers;
    std::vector<MapLayerSource> layers;
    std::unique_ptr<DataMapPreview> view;
    PaintCounter counter;
};

void mouse(QWidget& target, QEvent::Type type, QPointF at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, target.mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&target, &event);
}

void BM_WheelStep(benchmark::State& state)
{
    const bool basemap = state.range(0) != 0;
    Bench bench(basemap);
    double eventMs = 0;
    double animationMs = 0;
    int animationTicks = 0;
    double stepMs = 0;
    int frames = 0;
    int step = 0;
    for (auto _ : state) {
        const int notch = (step++ % 2) ? -120 : 120;
        QWheelEvent event(QPointF(700, 500), bench.view->mapToGlobal(QPointF(700, 500)), QPoint(), QPoint(0, notch),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        const int paintsBefore = bench.counter.paints;
        const double target = bench.view->zoom() * (notch > 0 ? 1.82 : 0.55);
        const double start = threadCpuMs();
        QApplication::sendEvent(bench.view.get(), &event);
        eventMs += threadCpuMs() - start;
        double shown = bench.view->zoom();
        while (std::fabs(bench.view->zoom() - target) > 1e-9 * target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (bench.view->zoom() != shown) {
                shown = bench.view->zoom();
                ++animationTicks;
            }
        }
        animationMs += threadCpuMs() - start;
        bench.waitIdle();
        // The settled frame that follows arrives from a worker; its paint counts too.
        runEventsFor(300);
        stepMs += threadCpuMs() - start;
        frames += bench.counter.paints - paintsBefore;
        state.SetIterationTime((threadCpuMs() - start) / 1e3);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["eventMs"] = eventMs / n;
    state.counters["stepMs"] = stepMs / n;
    // Paints of the view itself (with a basemap, one per frame; without, the texture repaints alone).
    state.counters["viewPaints"] = frames / n;
    // The steps of the 105 ms animation alone (each a new zoom and pan shown), without the
    // settled frame that follows.
    state.counters["animationTicks"] = animationTicks / n;
    state.counters["msPerAnimationTick"] = animationTicks > 0 ? animationMs / animationTicks : 0.0;
    state.SetLabel(basemap ? "over a basemap" : "no basemap");
}

void BM_DragStep(benchmark::State& state)
{
    const bool basemap = state.range(0) != 0;
    Bench bench(basemap);
    QPointF at(800, 600);
    mouse(*bench.view, QEvent::MouseButtonPress, at);
    at += QPointF(20, 0);
    mouse(*bench.view, QEvent::MouseMove, at);
    runEventsFor(200);
    int step = 0;
    double total = 0;
    for (auto _ : state) {
        // Back and forth, so the map stays in view.
        at += QPointF(step % 40 < 20 ? 6 : -6, step % 2 ? 2 : -2);
        ++step;
        const double start = threadCpuMs();
        mouse(*bench.view, QEvent::MouseMove, at);
        // Whatever the move set off on this thread: the repaint, the channel's messages.
        bench.view->repaint();
        QCoreApplication::processEvents();
        const double spent = threadCpuMs() - start;
        total += spent;
        state.SetIterationTime(spent / 1e3);
    }
    mouse(*bench.view, QEvent::MouseButtonRelease, at);
    bench.waitIdle();
    state.counters["stepMs"] = total / static_cast<double>(state.iterations());
    state.SetLabel(basemap ? "over a basemap" : "no basemap");
}

} // namespace

BENCHMARK(BM_WheelStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK(BM_DragStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

int main(int argc, char** argv)
{
    return formloom::bench::runBenchmarksOffscreen<QApplication>(argc, argv);
}
