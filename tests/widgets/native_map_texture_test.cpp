// The native map texture view against the host's real plugin on an engine of its own, with
// a recording renderer drawing the frames.
#include "widgets/native_map_texture.h"

#include "native_map/native_map_plugin.h"
#include "platform/engine/engine.h"
#include "platform/textures/texture_view.h"
#include "support/map_layer_support.h"
#include "support/recording_native_map_renderer.h"

#include <QDir>
#include <QLabel>
#include <QStackedLayout>
#include <QTest>
#include <gtest/gtest.h>

using namespace formloom;

namespace {

constexpr int kWaitMs = 10000;

// An engine carrying the native map plugin, as the host sets one up.
struct PluginEngine {
    explicit PluginEngine(bool withDevice)
    {
        renderers.withDevice = withDevice;
        NativeMapPlugin::RegisterWithEngine(&engine, renderers.factory());
    }

    platform::Engine engine{platform::EngineProject{}};
    test::RecordingRenderers renderers;
};

std::vector<MapLayerSource> lineLayers()
{
    std::vector<MapLayerSource> layers;
    layers.push_back(test::layerOf(QStringLiteral("line"),
                                   {test::featureFromJson(1, R"({"type":"LineString","coordinates":[[0,0],[10,5]]})")},
                                   {0, 0, 10, 5}));
    return layers;
}

void saveGrab(QWidget& widget, const char* name)
{
    QDir().mkpath(QStringLiteral(FORMLOOM_TEST_OUTPUT));
    widget.grab().save(QStringLiteral(FORMLOOM_TEST_OUTPUT "/") + QString::fromLatin1(name));
}

QWidget* shownPage(const NativeMapTexture& view)
{
    return static_cast<QStackedLayout*>(view.layout())->currentWidget();
}

} // namespace

TEST(NativeMapTexture, ShowsASpinnerOnWhiteThenTheRenderersFrames)
{
    PluginEngine host(true);
    const std::vector<MapLayerSource> layers = lineLayers();
    NativeMapTextureInputs inputs;
    inputs.layers = layers;
    inputs.viewportSize = {320, 200};
    NativeMapTexture view(NativeMapRendererService::create(host.engine.messenger()), host.engine.textureRegistrar(),
                          inputs);
    view.resize(320, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    EXPECT_EQ(view.textureView(), nullptr);
    const QImage spinner = view.grab().toImage();
    EXPECT_EQ(spinner.pixel(3, 3), qRgb(255, 255, 255));
    saveGrab(view, "native_map_texture_spinner.png");

    test::RecordingNativeMapRenderer* renderer = host.renderers.last;
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return renderer->log().layerCount == 1 && renderer->log().frames > 0; }, kWaitMs));
    ASSERT_NE(view.textureView(), nullptr);
    EXPECT_EQ(shownPage(view), view.textureView());
    EXPECT_EQ(view.textureView()->textureId(), renderer->textureId());
    const auto& registrar = host.engine.textureRegistrar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return registrar.latestFrame(renderer->textureId()) != nullptr; }, kWaitMs));
    EXPECT_EQ(registrar.latestFrame(renderer->textureId())->width, 320u);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.grab().toImage().pixel(160, 100) == qRgb(40, 90, 200); }, kWaitMs));
    saveGrab(view, "native_map_texture_frame.png");

    // The load was followed by the view at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return renderer->log().viewport.width == 320; }, kWaitMs));
    EXPECT_EQ(renderer->log().viewport.height, 200);
    EXPECT_FALSE(view.state().failure());
}

TEST(NativeMapTexture, ShowsTheFailureCentredOnWhite)
{
    PluginEngine host(false);
    const std::vector<MapLayerSource> layers = lineLayers();
    NativeMapTextureInputs inputs;
    inputs.layers = layers;
    NativeMapTexture view(NativeMapRendererService::create(host.engine.messenger()), host.engine.textureRegistrar(),
                          inputs);
    view.resize(420, 240);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.state().failure().has_value(); }, kWaitMs));
    auto* label = view.findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Native GPU renderer unavailable.\n"
                                            "Windows GPU map renderer could not be initialized."));
    EXPECT_EQ(shownPage(view), label->parentWidget());
    EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    const QImage shown = view.grab().toImage();
    EXPECT_EQ(shown.pixel(3, 3), qRgb(255, 255, 255));
    EXPECT_EQ(view.textureView(), nullptr);
    saveGrab(view, "native_map_texture_failure.png");
}
