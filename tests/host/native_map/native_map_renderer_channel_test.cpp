// The map renderer the program gives its engines, behind the native map channel: the
// channel answers with a texture, and a loaded stream reaches the engine's texture.
#include "host/native_map/lcn1_bytes.h"
#include "native_map/native_map_plugin.h"
#include "native_map/native_map_renderer.h"
#include "platform/engine/engine.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

using namespace formloom;
using platform::EncodableMap;
using platform::EncodableValue;
using platform::MethodResponse;

namespace {

MethodResponse call(platform::MethodChannel& channel, const QString& method, const EncodableValue& arguments = {})
{
    std::optional<MethodResponse> response;
    channel.invokeMethod(method, arguments, [&](const MethodResponse& r) { response = r; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, 20000)) << method.toStdString();
    return response.value_or(MethodResponse::error(QStringLiteral("NO_ANSWER"), {}));
}

TEST(NativeMapRendererChannel, LoadedLayersReachTheEnginesTexture)
{
    platform::Engine engine{platform::EngineProject{}};
    NativeMapPlugin::RegisterWithEngine(&engine, NativeMapRenderer::factory());
    platform::MethodChannel channel{engine.messenger(), NativeMapPlugin::kChannel};

    const MethodResponse initialized = call(channel, QStringLiteral("initialize"));
    ASSERT_TRUE(initialized.isSuccess());
    const std::int64_t texture = *initialized.value.get<std::int64_t>();
    ASSERT_GE(texture, 0);

    // One dot in the middle of a 100 by 100 extent, drawn into a 200 by 200 texture.
    test::Lcn1Bytes bytes;
    bytes.header(0, 0, 100, 100, 1).layer(1, 1, 1, 0xFF000000, 0xFFFF0000, 1, 20);
    bytes.feature(1, 1, 1).part({{50, 50}});
    const QByteArray stream(reinterpret_cast<const char*>(bytes.bytes().data()), static_cast<qsizetype>(bytes.size()));
    ASSERT_TRUE(call(channel, QStringLiteral("loadData"), EncodableValue(stream)).isSuccess());
    ASSERT_TRUE(call(channel, QStringLiteral("setViewport"),
                     EncodableValue(EncodableMap{{EncodableValue(QStringLiteral("viewportWidth")), EncodableValue(200.0)},
                                                 {EncodableValue(QStringLiteral("viewportHeight")), EncodableValue(200.0)}}))
                    .isSuccess());
    engine.textureRegistrar().setFrameSize(texture, 200, 200);

    // Frames keep coming until the quick-frame window has passed and a full one is drawn.
    const auto dotShown = [&] {
        const auto frame = engine.textureRegistrar().latestFrame(texture);
        if (!frame || frame->width != 200 || frame->height != 200)
            return false;
        const QImage image(frame->pixels.data(), 200, 200, QImage::Format_ARGB32_Premultiplied);
        return QColor::fromRgba(image.pixel(100, 100)) == QColor(255, 0, 0);
    };
    EXPECT_TRUE(QTest::qWaitFor(dotShown, 20000));
}

} // namespace
