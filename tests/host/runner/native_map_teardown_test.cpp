// Data Viewer windows closed while their native map is busy: during a load (while it is
// asked for, packed, or decoded by the host) and while a frame is being drawn. Nothing may
// touch what the closed window freed; the test is meant for AddressSanitizer builds too.
#include "app/lumecarta_one_formloom_app.h"
#include "host/runner/platform_plugins.h"
#include "native_map/native_map_plugin.h"
#include "platform/engine/engine_view_controller.h"
#include "platform/windows/multi_window_service.h"
#include "support/map_layer_support.h"
#include "support/recording_native_map_renderer.h"
#include "widgets/native_map_texture.h"

#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace formloom;
using platform::MultiWindowService;

namespace {

constexpr int kWaitMs = 20000;

platform::EngineProject bundleProject()
{
    return platform::EngineProject::fromDataFolder(QStringLiteral(FORMLOOM_BUNDLE "/data"));
}

// A Data Viewer window of the service whose root holds a native map texture of `layers`.
struct DataViewerWindow {
    DataViewerWindow(MultiWindowService& windows, const std::vector<MapLayerSource>& layers) : windows_(windows)
    {
        QString error;
        id = windows.createWindow(QStringLiteral("data-viewer"), false, &error).value_or(-1);
        EXPECT_GE(id, 0) << error.toStdString();
        engine = windows.controller(id)->engine();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (app = dynamic_cast<LumecartaOneFormloomApp*>(engine->rootWidget())) != nullptr; }, kWaitMs));
        plugin = engine->registrarForPlugin(NativeMapPlugin::kPluginName).plugin<NativeMapPlugin>();
        NativeMapTextureInputs inputs;
        inputs.layers = layers;
        inputs.viewportSize = {640, 400};
        texture = new NativeMapTexture(app->nativeMapRenderer(), engine->textureRegistrar(), inputs, app);
        app->layout()->addWidget(texture);
    }

    // Closes the window and waits until it and its engine are gone.
    void close()
    {
        windows_.window(id)->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return windows_.window(id) == nullptr; }, kWaitMs));
    }

    test::RecordingNativeMapRenderer& renderer() const
    {
        return *dynamic_cast<test::RecordingNativeMapRenderer*>(plugin->renderer());
    }
    bool hostHas(const char* operation) const
    {
        const auto operations = renderer().log().operations;
        return std::find(operations.begin(), operations.end(), operation) != operations.end();
    }

    MultiWindowService& windows_;
    int64_t id = -1;
    platform::Engine* engine = nullptr;
    LumecartaOneFormloomApp* app = nullptr;
    NativeMapPlugin* plugin = nullptr;
    NativeMapTexture* texture = nullptr;
};

} // namespace

TEST(NativeMapTeardown, ADataViewerClosedDuringALoadOrAFrameLeavesNothingBehind)
{
    test::RecordingRenderers renderers;
    MultiWindowService windows(bundleProject());
    host::InstallWindowCreatedCallback(windows, renderers.factory());
    // Large enough that packing and decoding take a while.
    const std::vector<MapLayerSource> layers{test::largeLineLayer(1'000'000)};

    struct ClosePoint {
        const char* name;
        std::function<bool(const DataViewerWindow&)> reached;
    };
    const ClosePoint points[] = {
        {"while the texture is asked for", [](const DataViewerWindow&) { return true; }},
        {"while the layers are packed", [](const DataViewerWindow& w) { return w.hostHas("setBasemapMode"); }},
        {"while the host decodes the stream", [](const DataViewerWindow& w) { return w.plugin->loadsInFlight() > 0; }},
    };
    for (const ClosePoint& point : points) {
        DataViewerWindow window(windows, layers);
        ASSERT_NE(window.plugin, nullptr) << point.name;
        ASSERT_TRUE(QTest::qWaitFor([&] { return point.reached(window); }, kWaitMs)) << point.name;
        EXPECT_TRUE(window.texture->state().loading()) << point.name;
        window.close();
    }

    // While a frame is being drawn on the raster thread.
    DataViewerWindow window(windows, layers);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.texture->state().loadedSignature().has_value(); }, kWaitMs));
    test::ThreadGate gate;
    window.renderer().frameGate = &gate;
    window.engine->textureRegistrar().setFrameSize(window.renderer().textureId(), 500, 300);
    gate.waitUntilArrived();
    window.close();

    // Work that was under way when the windows closed ends now and must find nothing to touch.
    QTest::qWait(300);
    EXPECT_TRUE(windows.windows().empty());
}
