/*
 * Tests NativeMapRendererService, which talks to a native map host through method calls on a
 * platform::BinaryMessenger. Each fixture builds its messenger, then a FakeNativeMapHost bound to
 * it, then the service; the fake records each call, answers initialize with id 7 unless a test
 * swaps in another answer, and can hold answers back. The tests check that the texture id is asked
 * for once and then kept, that a load sends setBasemapMode before loadData, that viewport and
 * selection calls wait for the id, and that answers arriving after the service is released reach
 * no callback.
 */
#include "services/native_map_renderer_service.h"

#include "services/native_map_stream_writer.h"
#include "support/core_event_loop_test.h"
#include "support/fake_native_map_host.h"
#include "support/map_layer_support.h"
#include "support/process_events.h"

#include <optional>
#include <vector>

using namespace formloom;
using platform::EncodableMap;
using platform::EncodableValue;
using platform::MethodCall;
using platform::MethodResult;
using test::FakeNativeMapHost;
using test::processEventsUntil;

namespace {

class NativeMapRendererServiceTest : public test::CoreEventLoopTest {
protected:
    // Initializes and waits for the answer: the id, or the failure's message.
    std::optional<std::int64_t> initialize(QString* failure = nullptr)
    {
        std::optional<std::int64_t> id;
        bool answered = false;
        service->initialize(
            [&](std::int64_t given) {
                id = given;
                answered = true;
            },
            [&](const QString& message) {
                if (failure)
                    *failure = message;
                answered = true;
            });
        EXPECT_TRUE(processEventsUntil([&] { return answered; }));
        return id;
    }

    // Returns a Failed result with the message "no answer" if no answer comes, so the test reports
    // the missing answer and goes on.
    NativeMapLoadResult load(std::vector<MapLayerSource> layers, bool webMercator,
                             std::shared_ptr<Feedback> feedback = {})
    {
        std::optional<NativeMapLoadResult> result;
        service->loadLayers(
            std::move(layers), webMercator, [&](const NativeMapLoadResult& r) { result = r; }, std::move(feedback));
        EXPECT_TRUE(processEventsUntil([&] { return result.has_value(); }));
        return result.value_or(NativeMapLoadResult{NativeMapLoadResult::Kind::Failed, QStringLiteral("no answer")});
    }

    platform::BinaryMessenger messenger;
    // Held in an optional so a test can emplace a fresh host, dropping the calls recorded so far.
    std::optional<FakeNativeMapHost> host{std::in_place, messenger};
    std::shared_ptr<NativeMapRendererService> service = NativeMapRendererService::create(messenger);
};

std::vector<MapLayerSource> twoLayers()
{
    std::vector<MapLayerSource> layers;
    layers.push_back(test::layerOf(QStringLiteral("line"),
                                   {test::featureFromJson(5, R"({"type":"LineString","coordinates":[[1,2],[3,4]]})")},
                                   {1, 2, 3, 4}));
    layers.push_back(test::layerOf(
        QStringLiteral("point"), {test::featureFromJson(9, R"({"type":"Point","coordinates":[2,3]})")}, {2, 3, 2, 3}));
    return layers;
}

struct InitializeCase {
    const char* name;
    // A test needs no handler when it checks what the service says when nothing listens on the
    // channel.
    FakeNativeMapHost::Answer answer; // empty: no handler on the channel
    std::optional<std::int64_t> id;
    QString failure;
};

} // namespace

TEST_F(NativeMapRendererServiceTest, InitializeKeepsTheIdOrSaysWhyThereIsNone)
{
    const auto succeed = [](EncodableValue value) {
        return [value](const MethodCall&, MethodResult& result) { result.success(value); };
    };
    const auto fail = [](const char* code, const char* message) {
        return [=](const MethodCall&, MethodResult& result) {
            result.error(QString::fromUtf8(code), QString::fromUtf8(message));
        };
    };
    // Per the cases, an integer id of 32 or 64 bits is kept, even 0, while a negative id, no value
    // or a text gives kNoTextureMessage; a host error passes its message on, or a generated one
    // naming the code when the message is empty.
    const InitializeCase cases[] = {
        {"a 64-bit id", succeed(EncodableValue(std::int64_t{12})), 12, {}},
        {"a 32-bit id of 0", succeed(EncodableValue(std::int32_t{0})), 0, {}},
        {"a negative id", succeed(EncodableValue(std::int64_t{-1})), std::nullopt,
         NativeMapRendererService::kNoTextureMessage},
        {"no id", succeed(EncodableValue()), std::nullopt, NativeMapRendererService::kNoTextureMessage},
        {"a text", succeed(EncodableValue("3")), std::nullopt, NativeMapRendererService::kNoTextureMessage},
        {"the host's error", fail("NATIVE_RENDERER_UNAVAILABLE", "Windows GPU map renderer could not be initialized."),
         std::nullopt, QStringLiteral("Windows GPU map renderer could not be initialized.")},
        {"an error without a message", fail("BROKEN", ""), std::nullopt,
         QStringLiteral("The native map renderer reported the error BROKEN without a message.")},
        {"no handler", {}, std::nullopt, NativeMapRendererService::kNoHandlerMessage},
    };
    for (const InitializeCase& c : cases) {
        // Each case gets its own messenger, so the "no handler" case has nothing registered and no
        // answers carry over between cases.
        platform::BinaryMessenger caseMessenger;
        std::optional<FakeNativeMapHost> caseHost;
        if (c.answer) {
            caseHost.emplace(caseMessenger);
            caseHost->answers[QStringLiteral("initialize")] = c.answer;
        }
        service = NativeMapRendererService::create(caseMessenger);
        QString failure;
        EXPECT_EQ(initialize(&failure), c.id) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(service->textureId(), c.id) << c.name;
        // Released inside the loop so the service is gone before this round's host and messenger
        // are destroyed.
        service.reset();
    }
}

TEST_F(NativeMapRendererServiceTest, OverlappingFirstCallsBothAskAndLaterOnesAnswerAtOnce)
{
    std::vector<std::int64_t> ids;
    // Both calls are made before either answer arrives, so each asks the host; both then get 7.
    service->initialize([&](std::int64_t id) { ids.push_back(id); }, {});
    service->initialize([&](std::int64_t id) { ids.push_back(id); }, {});
    ASSERT_TRUE(processEventsUntil([&] { return ids.size() == 2; }));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{7, 7}));
    EXPECT_EQ(host->callsOf(QStringLiteral("initialize")).size(), 2u);

    // Known now: given inside the call, without asking the host.
    std::optional<std::int64_t> third;
    // Once the id is known, the success callback runs inside the call, before it returns.
    service->initialize([&](std::int64_t id) { third = id; }, {});
    EXPECT_EQ(third, 7);
    EXPECT_EQ(host->callsOf(QStringLiteral("initialize")).size(), 2u);
}

TEST_F(NativeMapRendererServiceTest, LoadSwitchesTheBasemapOffAndSendsThePackedStream)
{
    // The service is kept across rounds while the host is replaced, so the second round's fresh
    // record shows no initialize: the id stays known.
    for (const bool webMercator : {false, true}) {
        host.emplace(messenger);
        const std::vector<MapLayerSource> layers = twoLayers();
        const NativeMapLoadResult result = load(layers, webMercator);
        EXPECT_EQ(result.kind, NativeMapLoadResult::Kind::Loaded);
        // The id is known from the first round on: only the first load asks for it.
        const std::vector<QString> expected =
            webMercator ? std::vector<QString>{QStringLiteral("setBasemapMode"), QStringLiteral("loadData")}
                        : std::vector<QString>{QStringLiteral("initialize"), QStringLiteral("setBasemapMode"),
                                               QStringLiteral("loadData")};
        EXPECT_EQ(host->methods(), expected);
        EXPECT_EQ(host->callsOf(QStringLiteral("setBasemapMode")).at(0).arguments,
                  EncodableValue(EncodableMap{{QStringLiteral("enabled"), false}}));
        // The data sent is exactly what packLayers gives for the same layers and projection flag.
        EXPECT_EQ(host->callsOf(QStringLiteral("loadData")).at(0).arguments,
                  EncodableValue(NativeMapStreamWriter::packLayers(layers, webMercator)));
    }
}

TEST_F(NativeMapRendererServiceTest, LoadFailuresAndLoadsNoLongerWanted)
{
    ASSERT_EQ(initialize(), 7);
    // A failing setBasemapMode ends the load with the host's message, and loadData is never sent.
    host->answers[QStringLiteral("setBasemapMode")] = [](const MethodCall&, MethodResult& result) {
        result.error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("setBasemapMode expects a map."));
    };
    NativeMapLoadResult result = load(twoLayers(), false);
    EXPECT_EQ(result.kind, NativeMapLoadResult::Kind::Failed);
    EXPECT_EQ(result.failure, QStringLiteral("setBasemapMode expects a map."));
    EXPECT_TRUE(host->callsOf(QStringLiteral("loadData")).empty());

    host->answers.erase(QStringLiteral("setBasemapMode"));
    host->answers[QStringLiteral("loadData")] = [](const MethodCall&, MethodResult& result) {
        result.error(QStringLiteral("INVALID_DATA"), QStringLiteral("Lumecarta native map data is invalid."));
    };
    result = load(twoLayers(), false);
    EXPECT_EQ(result.kind, NativeMapLoadResult::Kind::Failed);
    EXPECT_EQ(result.failure, QStringLiteral("Lumecarta native map data is invalid."));

    // Cleared so the list below holds only the canceled load's calls.
    host->calls.clear();
    auto canceled = std::make_shared<Feedback>();
    canceled->cancel();
    // Already canceled before the load starts, yet setBasemapMode is still sent; the load then
    // stops before loadData and reports Superseded.
    result = load(twoLayers(), false, canceled);
    EXPECT_EQ(result.kind, NativeMapLoadResult::Kind::Superseded);
    EXPECT_EQ(host->methods(), std::vector<QString>{QStringLiteral("setBasemapMode")});
}

TEST_F(NativeMapRendererServiceTest, ViewportAndSelectionGoOnlyOnceTheTextureIsKnown)
{
    bool selectionDone = false;
    // Before the id is known, the viewport is dropped and the selection is dropped but its done
    // callback still fires at once.
    service->setViewport({1, 2}, {300, 200}, 1.5);
    service->setSelection(7, 1, [&] { selectionDone = true; }, {});
    EXPECT_TRUE(selectionDone); // dropped, and done at once
    test::processPendingEvents();
    EXPECT_TRUE(host->calls.empty());

    ASSERT_EQ(initialize(), 7);
    service->setViewport({1, 2}, {300, 200}, 1.5);
    int answered = 0;
    service->setSelection(7, 1, [&] { ++answered; }, {});
    // Per the expected arguments, a feature id that fits in 32 bits is sent as a 32-bit integer
    // and a larger one, here 2^32 + 1, as 64-bit.
    service->setSelection(4294967297, -1, [&] { ++answered; }, {});
    ASSERT_TRUE(processEventsUntil([&] { return answered == 2; }));
    EXPECT_EQ(host->callsOf(QStringLiteral("setViewport")).at(0).arguments,
              EncodableValue(EncodableMap{{QStringLiteral("zoom"), 1.5},
                                          {QStringLiteral("panX"), 1.0},
                                          {QStringLiteral("panY"), 2.0},
                                          {QStringLiteral("viewportWidth"), 300.0},
                                          {QStringLiteral("viewportHeight"), 200.0}}));
    const auto selections = host->callsOf(QStringLiteral("setSelection"));
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0].arguments, EncodableValue(EncodableMap{{QStringLiteral("layerIndex"), std::int32_t{1}},
                                                                   {QStringLiteral("featureId"), std::int32_t{7}}}));
    EXPECT_EQ(selections[1].arguments,
              EncodableValue(EncodableMap{{QStringLiteral("layerIndex"), std::int32_t{-1}},
                                          {QStringLiteral("featureId"), std::int64_t{4294967297}}}));

    QString viewportFailure;
    host->answers[QStringLiteral("setViewport")] = [](const MethodCall&, MethodResult& result) {
        result.error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("setViewport expects a map."));
    };
    // The failure callback gets the host's error message for a viewport call.
    service->setViewport({}, {}, 1, [&](const QString& message) { viewportFailure = message; });
    ASSERT_TRUE(processEventsUntil([&] { return !viewportFailure.isEmpty(); }));
    EXPECT_EQ(viewportFailure, QStringLiteral("setViewport expects a map."));
}

TEST_F(NativeMapRendererServiceTest, AnswersAfterTheClientHasGoneReachNobody)
{
    // initialize answers are held, so the load, which also asks for the id, waits with the first
    // call.
    host->holding.insert(QStringLiteral("initialize"));
    bool called = false;
    service->initialize([&](std::int64_t) { called = true; }, [&](const QString&) { called = true; });
    service->loadLayers(twoLayers(), false, [&](const NativeMapLoadResult&) { called = true; });
    ASSERT_TRUE(processEventsUntil([&] { return host->heldCount(QStringLiteral("initialize")) == 2; }));
    // The service is released while both answers are still held; the answers then release to no
    // callbacks, and the load never goes on to setBasemapMode.
    service.reset();
    host->releaseOldest(QStringLiteral("initialize"), std::int64_t{7});
    host->releaseOldest(QStringLiteral("initialize"), std::int64_t{7});
    test::processPendingEvents();
    EXPECT_FALSE(called);
    EXPECT_EQ(host->methods(), (std::vector<QString>{QStringLiteral("initialize"), QStringLiteral("initialize")}));
}
