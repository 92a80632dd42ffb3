// The host's native map plugin on an in-process engine, driven over its channel by the
// application's own client and by raw calls, with a recording renderer behind it.
#include "native_map/native_map_plugin.h"

#include "native_map/native_map_stream_reader.h"
#include "platform/codec/standard_method_codec.h"
#include "platform/engine/engine.h"
#include "services/kvx_package_service.h"
#include "services/native_map_renderer_service.h"
#include "services/native_map_stream_writer.h"
#include "services/shapefile_compiler_service.h"
#include "support/map_layer_support.h"
#include "support/real_shapefile_sets.h"
#include "support/recording_native_map_renderer.h"
#include "support/test_support.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>

using namespace formloom;
using platform::EncodableList;
using platform::EncodableMap;
using platform::EncodableValue;
using platform::MethodResponse;
using test::RecordingNativeMapRenderer;

namespace {

// The upper bound for every wait on an answer or a load; each wait returns as soon as its
// condition holds.
constexpr int kWaitMs = 20000;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An engine carrying the plugin, and a raw channel to call it with.
struct PluginEngine {
    // withDevice is passed on to the recording renderers, while withRenderer false gives the
    // plugin an empty factory instead of theirs.
    explicit PluginEngine(bool withDevice = true, bool withRenderer = true)
    {
        renderers.withDevice = withDevice;
        // channel is initialised before this body runs, from the same engine's messenger, so it
        // can call the plugin registered here.
        plugin = NativeMapPlugin::RegisterWithEngine(engine.get(),
                                                     withRenderer ? renderers.factory() : NativeMapRendererFactory());
    }

    // Calls `method` and waits for the answer.
    MethodResponse call(const QString& method, const EncodableValue& arguments = {}) const
    {
        // The reply callback fills response, and qWaitFor spins the event loop so the engine can
        // deliver it.
        std::optional<MethodResponse> response;
        channel.invokeMethod(method, arguments, [&](const MethodResponse& r) { response = r; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return response.has_value(); }, kWaitMs)) << method.toStdString();
        // A missing answer has already failed the expectation above; returning the NO_ANSWER error
        // lets the caller carry on with an error response.
        return response.value_or(MethodResponse::error(QStringLiteral("NO_ANSWER"), {}));
    }

    // The last renderer the factory made; it exists only when the plugin was given a factory.
    RecordingNativeMapRenderer& renderer() const { return *renderers.last; }
    RecordingNativeMapRenderer::Log log() const { return renderers.last->log(); }

    // Declared before channel, which is built from this engine's messenger.
    std::unique_ptr<platform::Engine> engine = std::make_unique<platform::Engine>(platform::EngineProject{});
    test::RecordingRenderers renderers;
    NativeMapPlugin* plugin = nullptr;
    platform::MethodChannel channel{engine->messenger(), NativeMapPlugin::kChannel};
};

// The layers of a package compiled from a shapefile set, as the Data Viewer reads them.
std::vector<MapLayerSource> packageLayers(const QString& shpPath)
{
    // Compiling, packing with a fixed timestamp of 0 and unpacking again yields the layers in the
    // simplified display geometry.
    const MapLayerSource layer = ShapefileCompilerService().compileInWorker(shpPath);
    const KvxPackageService packages;
    const QByteArray package =
        packages.encodePackage({layer}, QStringLiteral("test"), DateTime::fromMicroseconds(0, true));
    return KvxPackageService::decodePackage(package, QStringLiteral("test.kvx"), KvxGeometry::DisplaySimplified);
}

// The shapefile sets the test loads: a real one from the fixture cache when it could be
// fetched, and one pyshp wrote, always.
std::vector<QString> shapefileSets()
{
    std::vector<QString> sets{test::fixturePath(QStringLiteral("shapefile/polygons_pyshp.shp"))};
    if (const auto& cache = test::realShapefileSets())
        sets.push_back(*cache + QStringLiteral("/r-cran-spdata/usr/lib/R/site-library/spData/shapes/NY8_utm18.shp"));
    return sets;
}

struct StreamCounts {
    std::size_t layers = 0;
    std::size_t features = 0;
    std::size_t points = 0;
};

// Reads a packed stream back and totals its layers, features and points, so expectations come from
// the writer's own output rather than from fixed numbers.
StreamCounts countsOf(const QByteArray& stream)
{
    const auto read = NativeMapStreamReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(stream.constData()), static_cast<std::size_t>(stream.size())));
    StreamCounts counts;
    counts.layers = read.data.layers.size();
    for (const NativeMapLayer& layer : read.data.layers) {
        counts.features += layer.features().size();
        counts.points += layer.points().size();
    }
    return counts;
}

QByteArray smallStream(int layerCount)
{
    std::vector<MapLayerSource> layers;
    // Each layer holds one point feature at (1, 2) with id i, so the renderer's layer count alone
    // tells which stream it holds.
    for (int i = 0; i < layerCount; ++i) {
        layers.push_back(test::layerOf(QStringLiteral("point"),
                                       {test::featureFromJson(i, R"({"type":"Point","coordinates":[1,2]})")},
                                       {0, 0, 2, 2}));
    }
    return NativeMapStreamWriter::packLayers(layers, false);
}

// A stream of one line layer with `points` vertices in all.
QByteArray largeStream(int points)
{
    const std::vector<MapLayerSource> layers{test::largeLineLayer(points)};
    return NativeMapStreamWriter::packLayers(layers, false);
}

} // namespace

TEST(NativeMapPlugin, TheApplicationsClientLoadsAPackageOfARealShapefileSetAndDrivesTheView)
{
    for (const QString& set : shapefileSets()) {
        SCOPED_TRACE(set.toStdString());
        ASSERT_TRUE(QFile::exists(set));
        PluginEngine host;
        // The application's client for this channel, talking to the plugin through the same
        // messenger.
        const auto service = NativeMapRendererService::create(host.engine->messenger());

        std::optional<std::int64_t> id;
        service->initialize([&](std::int64_t given) { id = given; }, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return id.has_value(); }, kWaitMs));
        EXPECT_EQ(*id, host.renderer().textureId());
        // Besides the texture id, initialize also requests one frame, and that is the only
        // operation logged so far.
        EXPECT_EQ(host.log().operations, std::vector<std::string>{"requestFrame"});

        // Both projections are loaded into the same host in turn, and each load's counts are
        // checked against the stream packed with the same flag.
        for (const bool webMercator : {false, true}) {
            const std::vector<MapLayerSource> layers = packageLayers(set);
            const StreamCounts expected = countsOf(NativeMapStreamWriter::packLayers(layers, webMercator));
            ASSERT_GT(expected.points, 0u);
            std::optional<NativeMapLoadResult> loaded;
            service->loadLayers(layers, webMercator, [&](const NativeMapLoadResult& r) { loaded = r; });
            ASSERT_TRUE(QTest::qWaitFor([&] { return loaded.has_value(); }, kWaitMs));
            EXPECT_EQ(loaded->kind, NativeMapLoadResult::Kind::Loaded) << loaded->failure.toStdString();
            const RecordingNativeMapRenderer::Log log = host.log();
            EXPECT_EQ(log.layerCount, expected.layers);
            EXPECT_EQ(log.featureCount, expected.features);
            EXPECT_EQ(log.pointCount, expected.points);
            EXPECT_FALSE(log.basemapMode);
        }

        bool selected = false;
        // setViewport takes no callback, so its effect is read after the selection's answer; this
        // relies on calls being handled in the order they were sent.
        service->setViewport({12, -8}, {800, 600}, 2.5);
        // 4294967297 = 2^32 + 1, so the renderer receives feature 1.
        service->setSelection(4294967297, 0, [&] { selected = true; }, {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return selected; }, kWaitMs));
        const RecordingNativeMapRenderer::Log log = host.log();
        EXPECT_EQ(log.viewport.zoom, 2.5);
        EXPECT_EQ(log.viewport.panX, 12);
        EXPECT_EQ(log.viewport.panY, -8);
        EXPECT_EQ(log.viewport.width, 800);
        EXPECT_EQ(log.viewport.height, 600);
        EXPECT_EQ(log.selectedLayer, 0);
        EXPECT_EQ(log.selectedFeature, 1); // the low 32 bits
    }
}

TEST(NativeMapPlugin, BadArgumentsGetTheTablesErrorsAndTheLayersStay)
{
    PluginEngine host;
    // Three layers are loaded first. Every bad call below must leave them in place, with exactly
    // one replaceData and no setViewport in the log.
    ASSERT_TRUE(host.call(QStringLiteral("loadData"), smallStream(3)).isSuccess());
    const QByteArray good = smallStream(2);
    // The fixed seed makes the 64 MiB of garbage the same on every run.
    std::mt19937 random(21);
    QByteArray garbage(64 * 1024 * 1024, Qt::Uninitialized);
    for (char& byte : garbage)
        byte = static_cast<char>(random());

    const QString notBytes = QStringLiteral("loadData expects a byte array.");
    const QString invalid = QStringLiteral("Lumecarta native map data is invalid.");
    struct BadCall {
        const char* name;
        QString method;
        EncodableValue arguments;
        QString code; // empty: not implemented
        QString message;
    };
    // Values that are not a byte array get one message, while byte arrays that fail to decode
    // (cut, empty or random) get the other. Methods that expect a map refuse anything else, and
    // unknown names, including names that differ only in case, are not implemented.
    const BadCall cases[] = {
        {"loadData without bytes", QStringLiteral("loadData"), {}, QStringLiteral("INVALID_DATA"), notBytes},
        {"loadData with a list of integers", QStringLiteral("loadData"), EncodableList{1, 2, 3},
         QStringLiteral("INVALID_DATA"), notBytes},
        {"loadData with typed integers", QStringLiteral("loadData"), std::vector<std::int32_t>{76, 67, 78, 49},
         QStringLiteral("INVALID_DATA"), notBytes},
        {"loadData with a text", QStringLiteral("loadData"), "LCN1", QStringLiteral("INVALID_DATA"), notBytes},
        {"a stream cut inside its last point", QStringLiteral("loadData"), good.left(good.size() - 3),
         QStringLiteral("INVALID_DATA"), invalid},
        {"a stream cut inside its header", QStringLiteral("loadData"), good.left(20), QStringLiteral("INVALID_DATA"),
         invalid},
        {"an empty byte array", QStringLiteral("loadData"), QByteArray(), QStringLiteral("INVALID_DATA"), invalid},
        {"64 MiB of garbage", QStringLiteral("loadData"), garbage, QStringLiteral("INVALID_DATA"), invalid},
        {"setBasemapMode with a list", QStringLiteral("setBasemapMode"), EncodableList{true},
         QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("setBasemapMode expects a map.")},
        {"setViewport with a number", QStringLiteral("setViewport"), 2.0, QStringLiteral("INVALID_ARGUMENTS"),
         QStringLiteral("setViewport expects a map.")},
        {"setViewport without arguments",
         QStringLiteral("setViewport"),
         {},
         QStringLiteral("INVALID_ARGUMENTS"),
         QStringLiteral("setViewport expects a map.")},
        {"setSelection with a text", QStringLiteral("setSelection"), "1,7", QStringLiteral("INVALID_ARGUMENTS"),
         QStringLiteral("setSelection expects a map.")},
        {"an unknown method", QStringLiteral("drawEverything"), {}, {}, {}},
        {"a method name in another case", QStringLiteral("LoadData"), good, {}, {}},
    };
    // Every case runs against the same host in turn, so the log checks also show that no earlier
    // bad call changed anything.
    for (const BadCall& c : cases) {
        const MethodResponse response = host.call(c.method, c.arguments);
        if (c.code.isEmpty()) {
            EXPECT_TRUE(response.isNotImplemented()) << c.name;
        } else {
            EXPECT_TRUE(response.isError()) << c.name;
            EXPECT_EQ(response.errorCode, c.code) << c.name;
            EXPECT_EQ(response.errorMessage, c.message) << c.name;
        }
        const RecordingNativeMapRenderer::Log log = host.log();
        EXPECT_EQ(log.layerCount, 3u) << c.name;
        EXPECT_EQ(std::count(log.operations.begin(), log.operations.end(), "replaceData"), 1) << c.name;
        EXPECT_EQ(std::count(log.operations.begin(), log.operations.end(), "setViewport"), 0) << c.name;
    }

    // A loadData call whose message breaks off after the name is refused as malformed.
    const QByteArray call = platform::StandardMethodCodec::encodeMethodCall({QStringLiteral("loadData"), good});
    std::optional<QByteArray> reply;
    // Sent on the raw messenger, so the cut bytes reach the channel's decoder exactly as they are.
    host.engine->messenger().send(NativeMapPlugin::kChannel, call.left(call.size() - 5),
                                  [&](const QByteArray& bytes) { reply = bytes; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return reply.has_value(); }, kWaitMs));
    // The raw reply is an encoded envelope, decoded the same way a channel would decode it.
    const MethodResponse malformed = platform::StandardMethodCodec::decodeEnvelope(*reply);
    EXPECT_EQ(malformed.errorCode, platform::MethodChannel::kMalformedCall);
    EXPECT_EQ(host.log().layerCount, 3u);
}

TEST(NativeMapPlugin, ArgumentsAreReadAsTheMethodsWantThem)
{
    PluginEngine host;
    const auto map = [](std::initializer_list<EncodableMap::Entry> entries) {
        return EncodableValue(EncodableMap(entries));
    };
    // A known starting viewport: zoom 3, pan (5, 6) and size 800 × 600.
    ASSERT_TRUE(
        host.call(
                QStringLiteral("setViewport"),
                map({{"zoom", 3.0}, {"panX", 5.0}, {"panY", 6.0}, {"viewportWidth", 800.0}, {"viewportHeight", 600.0}}))
            .isSuccess());

    struct ViewportCase {
        const char* name;
        EncodableValue arguments;
        double zoom, panX, panY, width, height;
    };
    // Each case starts from the state the one before left. An absent zoom or pan resets to 1 or 0,
    // while invalid sizes and non-finite pans keep the previous values. The unnamed case relies on
    // the pans of 7 and 8 set just before it, and the last case's zero pans come from their
    // absence.
    const ViewportCase viewports[] = {
        {"an empty map resets zoom and pan and keeps the size", map({}), 1, 0, 0, 800, 600},
        {"integers count as numbers",
         map({{"zoom", 2},
              {"panX", std::int64_t{-3}},
              {"panY", 4},
              {"viewportWidth", 640},
              {"viewportHeight", std::int64_t{480}}}),
         2, -3, 4, 640, 480},
        {"a text zoom counts as 1", map({{"zoom", "big"}, {"panX", 1.0}}), 1, 1, 0, 640, 480},
        {"a NaN zoom gives the minimum", map({{"zoom", kNaN}}), 1e-4, 0, 0, 640, 480},
        {"non-finite pans keep the pans", map({{"panX", 7.0}, {"panY", 8.0}}), 1, 7, 8, 640, 480},
        {"", map({{"panX", kNaN}, {"panY", std::numeric_limits<double>::infinity()}}), 1, 7, 8, 640, 480},
        {"sizes of -5 or infinity keep the size",
         map({{"viewportWidth", -5.0}, {"viewportHeight", std::numeric_limits<double>::infinity()}}), 1, 0, 0, 640,
         480},
    };
    for (const ViewportCase& c : viewports) {
        ASSERT_TRUE(host.call(QStringLiteral("setViewport"), c.arguments).isSuccess()) << c.name;
        const NativeMapViewport viewport = host.log().viewport;
        EXPECT_EQ(viewport.zoom, c.zoom) << c.name;
        EXPECT_EQ(viewport.panX, c.panX) << c.name;
        EXPECT_EQ(viewport.panY, c.panY) << c.name;
        EXPECT_EQ(viewport.width, c.width) << c.name;
        EXPECT_EQ(viewport.height, c.height) << c.name;
    }

    struct SelectionCase {
        const char* name;
        EncodableValue arguments;
        std::int32_t layer, feature;
    };
    // Selection is not carried over between calls: a field that is missing or not an integer reads
    // as -1.
    const SelectionCase selections[] = {
        {"a layer index alone", map({{"layerIndex", 2}}), 2, -1},
        {"a 64-bit feature id gives its low 32 bits", map({{"layerIndex", 0}, {"featureId", std::int64_t{4294967297}}}),
         0, 1},
        {"a double is not an integer", map({{"layerIndex", 1.0}, {"featureId", 3.0}}), -1, -1},
        {"an empty map selects nothing", map({}), -1, -1},
        {"plain ids", map({{"featureId", 7}, {"layerIndex", 1}}), 1, 7},
    };
    for (const SelectionCase& c : selections) {
        ASSERT_TRUE(host.call(QStringLiteral("setSelection"), c.arguments).isSuccess()) << c.name;
        EXPECT_EQ(host.log().selectedLayer, c.layer) << c.name;
        EXPECT_EQ(host.log().selectedFeature, c.feature) << c.name;
    }

    struct BasemapCase {
        const char* name;
        EncodableValue arguments;
        bool enabled;
    };
    // The integer case follows a true, so its false shows that an integer resets the mode rather
    // than being ignored.
    const BasemapCase basemaps[] = {
        {"true", map({{"enabled", true}}), true},
        {"an integer is not a bool", map({{"enabled", 1}}), false},
        {"true again", map({{"enabled", true}}), true},
        {"absent counts as false", map({}), false},
    };
    for (const BasemapCase& c : basemaps) {
        ASSERT_TRUE(host.call(QStringLiteral("setBasemapMode"), c.arguments).isSuccess()) << c.name;
        EXPECT_EQ(host.log().basemapMode, c.enabled) << c.name;
    }

    // initialize answers with the texture id as a 64-bit integer.
    const MethodResponse initialized = host.call(QStringLiteral("initialize"));
    ASSERT_TRUE(initialized.isSuccess());
    EXPECT_EQ(initialized.value, EncodableValue(std::int64_t{host.renderer().textureId()}));
    // requestFrame answers null and appears last in the renderer's log.
    const MethodResponse frame = host.call(QStringLiteral("requestFrame"));
    EXPECT_TRUE(frame.isSuccess());
    EXPECT_TRUE(frame.value.isNull());
    EXPECT_EQ(host.log().operations.back(), "requestFrame");
}

TEST(NativeMapPlugin, WithoutARendererDeviceEveryCallIsUnavailable)
{
    // Both a factory whose renderers have no device and no factory at all are tried.
    for (const bool withRenderer : {true, false}) {
        PluginEngine host(false, withRenderer);
        // Even an unknown method name gets the unavailable error here rather than not-implemented.
        for (const QString& method : {QStringLiteral("initialize"), QStringLiteral("loadData"),
                                      QStringLiteral("setViewport"), QStringLiteral("drawEverything")}) {
            const MethodResponse response = host.call(method, smallStream(1));
            EXPECT_TRUE(response.isError()) << method.toStdString();
            EXPECT_EQ(response.errorCode, QStringLiteral("NATIVE_RENDERER_UNAVAILABLE"));
            EXPECT_EQ(response.errorMessage, QStringLiteral("Windows GPU map renderer could not be initialized."));
        }
        if (withRenderer) {
            // The renderer was made but its texture id stays -1, and nothing was called on it.
            EXPECT_EQ(host.renderer().textureId(), -1);
            EXPECT_TRUE(host.log().operations.empty());
        }
    }
}

TEST(NativeMapPlugin, StreamsDecodeOnThePoolAndTheLastOneSentWins)
{
    PluginEngine host;
    const QByteArray large = largeStream(300'000);
    // answers fills in the order the replies arrive, which need not be the order they were sent.
    std::vector<MethodResponse> answers;
    host.channel.invokeMethod(QStringLiteral("loadData"), large,
                              [&](const MethodResponse& r) { answers.push_back(r); });
    // The small stream is sent right after the large one, without waiting for its answer.
    host.channel.invokeMethod(QStringLiteral("loadData"), smallStream(4),
                              [&](const MethodResponse& r) { answers.push_back(r); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers.size() == 2; }, kWaitMs));
    EXPECT_TRUE(answers[0].isSuccess());
    EXPECT_TRUE(answers[1].isSuccess());
    EXPECT_EQ(answers[1].value, EncodableValue(true));
    // Whatever order the decodes finish in, the renderer ends up with the four layers of the
    // stream sent last, and no load remains in flight.
    EXPECT_EQ(host.log().layerCount, 4u);
    EXPECT_EQ(host.plugin->loadsInFlight(), 0u);
}

TEST(NativeMapPlugin, AnEngineDestroyedDuringADecodeAndAFrameFreesNothingInUse)
{
    PluginEngine host;
    RecordingNativeMapRenderer& renderer = host.renderer();
    // The gate holds the renderer's frame on the raster thread, so the engine is torn down while a
    // frame is mid-draw.
    test::ThreadGate gate;
    renderer.frameGate = &gate;
    platform::TextureRegistrar& textures = host.engine->textureRegistrar();
    // Sizing the texture starts a frame, which stops at the gate.
    textures.setFrameSize(renderer.textureId(), 64, 64);
    gate.waitUntilArrived(); // a frame is being drawn on the raster thread

    bool answered = false;
    host.channel.invokeMethod(QStringLiteral("loadData"), largeStream(300'000),
                              [&](const MethodResponse&) { answered = true; });
    // The engine is reset only once the decode has started on the pool.
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.plugin->loadsInFlight() == 1; }, kWaitMs));
    // The window closes: the engine goes with its plugin, its renderer (which lets the frame
    // finish), its texture registry and its messenger, while the stream is still decoding.
    host.engine.reset();
    // Spinning the event loop gives a late answer the chance to arrive; none may, since the engine
    // that would deliver it is gone.
    QTest::qWait(200);
    EXPECT_FALSE(answered);
}
