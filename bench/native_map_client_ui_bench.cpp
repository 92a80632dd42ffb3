// The native map's UI-thread budget. One load of a 1,000,000-vertex layer, from the
// rebuild that starts it (a fill colour changed) to the host's reply, through the real
// client, channel and plugin with a recording renderer: the UI thread's CPU time in that
// span (the packing and the decoding run on the pool) next to the wall time. And the
// engine's raster thread handing a 1600 by 1200 frame to the view: from marking the frame
// available to the view being told it is there, and the view painting it.
#include "controllers/native_map_texture_state.h"
#include "native_map/native_map_plugin.h"
#include "native_map/native_map_renderer.h"
#include "platform/engine/engine.h"
#include "platform/textures/texture_view.h"
#include "support/map_layer_support.h"
#include "support/recording_native_map_renderer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>
#include <vector>

using namespace formloom;

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

template <typename Predicate>
void waitOnEvents(Predicate done)
{
    // Blocking waits use no CPU, so the thread's CPU time is the work it did.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// One load after another through a plugin whose renderers `factory` makes; `atEnd` runs
// while the engine and its renderer still live.
void loadAMillionVertices(benchmark::State& state, const NativeMapRendererFactory& factory,
                          const std::function<void()>& atEnd = {})
{
    platform::Engine engine{platform::EngineProject{}};
    NativeMapPlugin::RegisterWithEngine(&engine, factory);
    std::vector<MapLayerSource> layers{test::largeLineLayer(1'000'000)};
    NativeMapTextureInputs inputs;
    inputs.layers = layers;
    inputs.viewportSize = {1600, 1200};
    NativeMapTextureState texture(NativeMapRendererService::create(engine.messenger()), inputs, {});
    waitOnEvents([&] { return texture.loadedSignature().has_value(); });

    double uiMs = 0;
    int round = 0;
    for (auto _ : state) {
        layers[0].style.fillColor = (++round % 2) ? QStringLiteral("#FF0000") : QStringLiteral("#00FF00");
        const std::uint64_t wanted = NativeMapTextureState::layerSignature(layers);
        QElapsedTimer wall;
        wall.start();
        const double cpuStart = threadCpuMs();
        texture.update(inputs);
        waitOnEvents([&] { return texture.loadedSignature() == wanted; });
        uiMs += threadCpuMs() - cpuStart;
        state.SetIterationTime(static_cast<double>(wall.nsecsElapsed()) / 1e9);
    }
    state.counters["uiThreadMs"] = benchmark::Counter(uiMs / static_cast<double>(state.iterations()));
    if (atEnd)
        atEnd();
}

void BM_LoadOfAMillionVerticesOnTheUiThread(benchmark::State& state)
{
    test::RecordingRenderers renderers;
    loadAMillionVertices(state, renderers.factory(), [&] {
        state.counters["points"] = static_cast<double>(renderers.last->log().pointCount);
    });
}
BENCHMARK(BM_LoadOfAMillionVerticesOnTheUiThread)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same with the real renderer, whose path geometries are built with the decoding.
void BM_LoadOfAMillionVerticesWithTheRealRenderer(benchmark::State& state)
{
    loadAMillionVertices(state, NativeMapRenderer::factory());
}
BENCHMARK(BM_LoadOfAMillionVerticesWithTheRealRenderer)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// A texture that hands out the same 1600 by 1200 frame, so only the hand-over is timed.
struct StillTexture {
    QImage image{1600, 1200, QImage::Format_ARGB32_Premultiplied};
    platform::PixelBuffer buffer{nullptr, 1600, 1200};

    StillTexture()
    {
        image.fill(qRgb(30, 60, 90));
        buffer.data = image.constBits();
    }
};

void BM_RasterThreadHandsAFrameToTheView(benchmark::State& state)
{
    StillTexture still;
    platform::TextureRegistrar registrar;
    const std::int64_t id = registrar.registerTexture([&](std::size_t, std::size_t) { return &still.buffer; });
    QObject view;
    int finished = 0;
    const int token = registrar.addFrameListener(&view, [&](std::int64_t) { ++finished; });
    registrar.setFrameSize(id, 1600, 1200);
    waitOnEvents([&] { return finished == 1; });
    for (auto _ : state) {
        const int before = finished;
        QElapsedTimer wall;
        wall.start();
        registrar.markFrameAvailable(id);
        waitOnEvents([&] { return finished > before; });
        state.SetIterationTime(static_cast<double>(wall.nsecsElapsed()) / 1e9);
    }
    registrar.removeFrameListener(token);
    registrar.unregisterTexture(id);
}
BENCHMARK(BM_RasterThreadHandsAFrameToTheView)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TextureViewPaintsTheNewestFrame(benchmark::State& state)
{
    StillTexture still;
    platform::TextureRegistrar registrar;
    const std::int64_t id = registrar.registerTexture([&](std::size_t, std::size_t) { return &still.buffer; });
    platform::TextureView view(registrar, id);
    view.resize(1600, 1200);
    view.show();
    waitOnEvents([&] { return registrar.finishedFrameCount(id) > 0; });
    for (auto _ : state)
        view.repaint();
    view.hide();
    registrar.unregisterTexture(id);
}
BENCHMARK(BM_TextureViewPaintsTheNewestFrame)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
