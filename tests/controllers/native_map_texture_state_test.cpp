/*
 * Drives the native map texture state against a fake host on a messenger; the host records every
 * method call, can hold chosen calls until the test releases them and can give custom answers. The
 * fixture keeps the layers and inputs the state sees, copies the layers into the inputs on each
 * update, and gives the state manual timers, so a viewport send happens only when a test fires the
 * pending timer. The tests follow the state from the first load through viewport batching, reloads
 * decided by the layer signature, ordered selections, overlapping loads, failures and recovery,
 * and a state destroyed while a call is still out.
 */
#include "controllers/native_map_texture_state.h"

#include "services/native_map_stream_writer.h"
#include "support/core_event_loop_test.h"
#include "support/fake_native_map_host.h"
#include "support/manual_timer.h"
#include "support/map_layer_support.h"
#include "support/process_events.h"

#include <memory>
#include <vector>

using namespace formloom;
using platform::EncodableMap;
using platform::EncodableValue;
using platform::MethodCall;
using platform::MethodResult;
using test::FakeNativeMapHost;
using test::processEventsUntil;
using test::processPendingEvents;

namespace {

const QString kLoadData = QStringLiteral("loadData");
const QString kSetViewport = QStringLiteral("setViewport");
const QString kSetSelection = QStringLiteral("setSelection");
const QString kInitialize = QStringLiteral("initialize");

class NativeMapTextureStateTest : public test::CoreEventLoopTest {
protected:
    NativeMapTextureStateTest()
    {
        // A line layer with feature 3 and a point layer with features 7 and 8; these feature ids
        // come back as the featureId of a selection.
        layers.push_back(test::layerOf(
            QStringLiteral("line"), {test::featureFromJson(3, R"({"type":"LineString","coordinates":[[0,0],[4,4]]})")},
            {0, 0, 4, 4}));
        layers.push_back(test::layerOf(QStringLiteral("point"),
                                       {test::featureFromJson(7, R"({"type":"Point","coordinates":[1,1]})"),
                                        test::featureFromJson(8, R"({"type":"Point","coordinates":[2,2]})")},
                                       {1, 1, 2, 2}));
        inputs.viewportSize = {800, 600};
    }

    NativeMapTextureInputs& current()
    {
        // The copy is taken on each call, so edits to layers reach the state only through start or
        // rebuild.
        inputs.layers = layers;
        return inputs;
    }

    void start()
    {
        state = std::make_unique<NativeMapTextureState>(
            service, current(), [this] { ++displayChanges; }, timers.factory());
    }
    // Waits until no load runs and the answers that follow it have arrived.
    void settle()
    {
        ASSERT_TRUE(processEventsUntil([&] { return !state->loading(); }));
        // Once loading ends, the setViewport and setSelection sent after the load still have
        // answers to deliver.
        processPendingEvents();
    }
    void rebuild()
    {
        state->update(current());
        // Only posted events run here; a viewport timer stays pending until fireViewportTimer.
        processPendingEvents();
    }
    void fireViewportTimer()
    {
        test::ManualTimers::Timer* timer = timers.pending();
        ASSERT_NE(timer, nullptr);
        // Every viewport send must wait the state's own delay.
        EXPECT_EQ(timer->delayMs, NativeMapTextureState::kViewportDelayMs);
        timer->fire();
        processPendingEvents();
    }
    EncodableMap lastArguments(const QString& method) const
    {
        // Only the newest call of that method is read, and its arguments must be a map.
        return *host.callsOf(method).back().arguments.get<EncodableMap>();
    }
    double number(const QString& method, const char* key) const
    {
        return *lastArguments(method).find(QString::fromLatin1(key))->get<double>();
    }
    std::pair<std::int64_t, std::int64_t> selection(std::size_t index) const
    {
        const EncodableMap map = *host.callsOf(kSetSelection).at(index).arguments.get<EncodableMap>();
        // A selection is sent as a layer index and a feature id, both integers.
        return {*map.find(QStringLiteral("layerIndex"))->integer(), *map.find(QStringLiteral("featureId"))->integer()};
    }

    // The messenger is built before the host and service that take it, and state comes last so it
    // is destroyed first, before the service and timers it uses.
    platform::BinaryMessenger messenger;
    FakeNativeMapHost host{messenger};
    std::shared_ptr<NativeMapRendererService> service = NativeMapRendererService::create(messenger);
    test::ManualTimers timers;
    std::vector<MapLayerSource> layers;
    NativeMapTextureInputs inputs;
    std::unique_ptr<NativeMapTextureState> state;
    int displayChanges = 0;
};

} // namespace

TEST_F(NativeMapTextureStateTest, StartsByLoadingThenRestoresTheViewAndTheSelection)
{
    inputs.zoom = 2;
    inputs.pan = {10, -5};
    start();
    // The texture id comes with the answer to initialize, so there is none right after
    // construction.
    EXPECT_FALSE(state->textureId());
    settle();
    // 7 is the id the fake host answers with unless a test sets another.
    EXPECT_EQ(state->textureId(), 7);
    EXPECT_FALSE(state->failure());
    // Initialize, basemap mode and layer data come first, then the view and the selection are
    // restored on top.
    EXPECT_EQ(host.methods(), (std::vector<QString>{kInitialize, QStringLiteral("setBasemapMode"), kLoadData,
                                                    kSetViewport, kSetSelection}));
    // false matches useWebMercator, which stays off until a test sets it.
    EXPECT_EQ(host.callsOf(kLoadData)[0].arguments, EncodableValue(NativeMapStreamWriter::packLayers(layers, false)));
    EXPECT_EQ(number(kSetViewport, "zoom"), 2);
    EXPECT_EQ(number(kSetViewport, "panX"), 10);
    EXPECT_EQ(number(kSetViewport, "panY"), -5);
    EXPECT_EQ(number(kSetViewport, "viewportWidth"), 800);
    EXPECT_EQ(number(kSetViewport, "viewportHeight"), 600);
    // With nothing selected, both the index and the id are -1.
    EXPECT_EQ(selection(0), std::make_pair(std::int64_t{-1}, std::int64_t{-1}));
    // Later updates compare against this signature to decide whether to reload.
    EXPECT_EQ(state->loadedSignature(), NativeMapTextureState::layerSignature(layers));

    // A second view in the same window shows the texture at once, without asking again.
    state.reset();
    host.calls.clear();
    start();
    // The service holds the texture id, so the new state has it during construction.
    EXPECT_EQ(state->textureId(), 7);
    settle();
    EXPECT_TRUE(host.callsOf(kInitialize).empty());
}

TEST_F(NativeMapTextureStateTest, ANegativeTextureIdIsShownAsTheFailure)
{
    // A negative texture id is treated as a failure.
    host.textureId = -1;
    start();
    ASSERT_TRUE(processEventsUntil([&] { return state->failure().has_value(); }));
    processPendingEvents();
    // The failure text is a fixed heading, a newline and the reason.
    EXPECT_EQ(state->failureText(), QStringLiteral("Native GPU renderer unavailable.\n"
                                                   "Lumecarta native GPU renderer did not return a texture."));
    EXPECT_FALSE(state->textureId());
    // After the failure nothing beyond initialize is sent.
    EXPECT_EQ(host.methods(), std::vector<QString>{kInitialize});
    // The failure reaches the view through the display-change callback.
    EXPECT_GE(displayChanges, 1);
}

TEST_F(NativeMapTextureStateTest, ViewportChangesAreCoalescedAndASizeHeldBackFollows)
{
    start();
    settle();
    host.calls.clear();

    // Ten zoom changes within one delay: one send, with the last zoom.
    for (int i = 1; i <= 10; ++i) {
        // Zooms run from 1.1 to 2.0; the tenth pass sets 1 + 10/10 = 2.
        inputs.zoom = 1 + i / 10.0;
        rebuild();
    }
    // Nothing goes out before the timer fires, however many rebuilds come first.
    EXPECT_TRUE(host.calls.empty());
    fireViewportTimer();
    ASSERT_EQ(host.callsOf(kSetViewport).size(), 1u);
    EXPECT_EQ(number(kSetViewport, "zoom"), 2);

    // While the panels are being resized a size change alone sends nothing; the next pan
    // carries it.
    inputs.panelResizing = true;
    inputs.viewportSize = {700, 600};
    rebuild();
    // A size change during a resize does not even start a timer.
    EXPECT_EQ(timers.pendingCount(), 0);
    inputs.pan = {3, 4};
    rebuild();
    fireViewportTimer();
    ASSERT_EQ(host.callsOf(kSetViewport).size(), 2u);
    // The pan send carries the 700 px width held back during the resize.
    EXPECT_EQ(number(kSetViewport, "viewportWidth"), 700);
    EXPECT_EQ(number(kSetViewport, "panX"), 3);

    // Once the resize ends, a size the host has not had goes out without waiting for a pan.
    inputs.viewportSize = {640, 480};
    rebuild();
    // Still resizing, so 640 x 480 waits.
    EXPECT_EQ(timers.pendingCount(), 0);
    inputs.panelResizing = false;
    // The end of the resize starts the timer by itself, because the host's size differs from 640 x
    // 480.
    rebuild();
    fireViewportTimer();
    ASSERT_EQ(host.callsOf(kSetViewport).size(), 3u);
    EXPECT_EQ(number(kSetViewport, "viewportWidth"), 640);
    EXPECT_EQ(number(kSetViewport, "viewportHeight"), 480);

    // The same inputs again send nothing.
    rebuild();
    // Inputs equal to what was last sent start no timer.
    EXPECT_EQ(timers.pendingCount(), 0);
}

TEST_F(NativeMapTextureStateTest, OnlyTheFieldsTheRendererDrawsReloadTheLayers)
{
    start();
    settle();
    struct Edit {
        const char* name;
        std::function<void(MapLayerSource&)> apply;
        bool reloads;
    };
    // Edits pile up on the second layer; each row says whether its own change reloads, and an
    // equal copy assigned over the layer still does.
    const Edit edits[] = {
        {"line style", [](MapLayerSource& l) { l.style.lineStyle = QStringLiteral("dashed"); }, false},
        {"dashes", [](MapLayerSource& l) { l.style.dashed = true; }, false},
        {"labels", [](MapLayerSource& l) { l.labels.enabled = true; }, false},
        {"name", [](MapLayerSource& l) { l.name = QStringLiteral("Renamed"); }, false},
        {"outline width", [](MapLayerSource& l) { l.style.outlineWidth = 4; }, false},
        {"fill colour", [](MapLayerSource& l) { l.style.fillColor = QStringLiteral("#FF0000"); }, true},
        {"stroke colour", [](MapLayerSource& l) { l.style.strokeColor = QStringLiteral("#00FF00"); }, true},
        {"stroke width", [](MapLayerSource& l) { l.style.strokeWidth = 5; }, true},
        {"point size", [](MapLayerSource& l) { l.style.pointSize = 3; }, true},
        {"opacity", [](MapLayerSource& l) { l.style.opacity = 0.5; }, true},
        {"fill opacity", [](MapLayerSource& l) { l.style.fillOpacity = 0.1; }, true},
        {"visibility", [](MapLayerSource& l) { l.visible = false; }, true},
        {"a replaced layer object", [](MapLayerSource& l) { l = MapLayerSource(l); }, true},
    };
    for (const Edit& edit : edits) {
        host.calls.clear();
        edit.apply(layers[1]);
        rebuild();
        settle();
        EXPECT_EQ(host.callsOf(kLoadData).size(), edit.reloads ? 1u : 0u) << edit.name;
        if (!edit.reloads) {
            // An edit that does not reload sends no call at all, not even a viewport or selection.
            EXPECT_TRUE(host.calls.empty()) << edit.name;
        }
    }
    // The last reload carries every edit made so far.
    EXPECT_EQ(host.callsOf(kLoadData).back().arguments,
              EncodableValue(NativeMapStreamWriter::packLayers(layers, false)));

    host.calls.clear();
    // Swapping the two layers changes only their order, and that still reloads.
    std::swap(layers[0], layers[1]);
    rebuild();
    settle();
    EXPECT_EQ(host.callsOf(kLoadData).size(), 1u) << "reordered";
    host.calls.clear();
    inputs.useWebMercator = true;
    rebuild();
    settle();
    // Switching the projection flag reloads with the layers packed for web Mercator.
    EXPECT_EQ(host.callsOf(kLoadData).at(0).arguments, EncodableValue(NativeMapStreamWriter::packLayers(layers, true)));
}

TEST_F(NativeMapTextureStateTest, SelectionsReachTheHostInTheOrderMade)
{
    start();
    settle();
    host.calls.clear();
    // Selections are held so the test can see whether a second one waits.
    host.holding.insert(kSetSelection);

    const MapFeaturePointer feature = layers[1].features[0];
    inputs.selectedLayer = &layers[1];
    // The second layer gives index 1 and its first feature gives id 7.
    inputs.selectedFeature = feature.get();
    rebuild();
    inputs.selectedLayer = nullptr;
    inputs.selectedFeature = nullptr;
    rebuild();
    // The second waits until the host has answered the first.
    EXPECT_EQ(host.callsOf(kSetSelection).size(), 1u);
    // Releasing the first answer lets the queued deselection go out.
    ASSERT_TRUE(host.releaseOldest(kSetSelection));
    processPendingEvents();
    ASSERT_EQ(host.callsOf(kSetSelection).size(), 2u);
    EXPECT_EQ(selection(0), std::make_pair(std::int64_t{1}, std::int64_t{7}));
    EXPECT_EQ(selection(1), std::make_pair(std::int64_t{-1}, std::int64_t{-1}));
    // The second answer is released too, so the next selection does not queue behind it.
    host.releaseOldest(kSetSelection);

    // A selected layer that is not among the layers gives index -1 with the feature's id.
    const MapLayerSource elsewhere(layers[1]);
    inputs.selectedLayer = &elsewhere;
    inputs.selectedFeature = feature.get();
    rebuild();
    ASSERT_EQ(host.callsOf(kSetSelection).size(), 3u);
    EXPECT_EQ(selection(2), std::make_pair(std::int64_t{-1}, std::int64_t{7}));
}

TEST_F(NativeMapTextureStateTest, AFailedSelectionFailsAloneAndLaterStepsStillRun)
{
    start();
    settle();
    int failures = 0;
    // The first selection answer is an error and later ones succeed; failures counts the answers
    // given.
    host.answers[kSetSelection] = [&failures](const MethodCall&, MethodResult& result) {
        if (failures++ == 0)
            result.error(QStringLiteral("INVALID_ARGUMENTS"), QStringLiteral("setSelection expects a map."));
        else
            result.success();
    };
    host.calls.clear();
    inputs.selectedLayer = &layers[0];
    inputs.selectedFeature = layers[0].features[0].get();
    rebuild();
    inputs.selectedFeature = nullptr;
    rebuild();
    // Waiting for two answers shows the second selection still went out after the first one
    // failed.
    ASSERT_TRUE(processEventsUntil([&] { return failures == 2; }));
    EXPECT_EQ(host.callsOf(kSetSelection).size(), 2u);
    // Selections a rebuild starts are not shown when they fail.
    EXPECT_FALSE(state->failure());
}

TEST_F(NativeMapTextureStateTest, OverlappingLoadsEndWithTheNewestLayers)
{
    start();
    settle();
    host.calls.clear();
    // Loads are held so that later changes arrive while one is with the host.
    host.holding.insert(kLoadData);

    layers[0].style.fillColor = QStringLiteral("#111111");
    rebuild();
    ASSERT_TRUE(processEventsUntil([&] { return host.heldCount(kLoadData) == 1; }));
    // Two more changes while the first is with the host: only the newest follows it.
    layers[0].style.fillColor = QStringLiteral("#222222");
    rebuild();
    layers[0].style.fillColor = QStringLiteral("#333333");
    rebuild();
    // Releasing the first load lets one follow-up go out, carrying #333333; #222222 is never sent.
    host.releaseOldest(kLoadData, true);
    ASSERT_TRUE(processEventsUntil([&] { return host.heldCount(kLoadData) == 1; }));
    host.releaseOldest(kLoadData, true);
    settle();
    const auto loads = host.callsOf(kLoadData);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads.back().arguments, EncodableValue(NativeMapStreamWriter::packLayers(layers, false)));
    EXPECT_EQ(state->loadedSignature(), NativeMapTextureState::layerSignature(layers));

    // A change while the layers are being packed: the stale bytes are never sent.
    host.calls.clear();
    host.holding.clear();
    // A load sends the basemap mode before the layer data, so holding it stops the load before its
    // data goes out.
    host.holding.insert(QStringLiteral("setBasemapMode"));
    layers[0].style.fillColor = QStringLiteral("#444444");
    rebuild();
    layers[0].style.fillColor = QStringLiteral("#555555");
    rebuild();
    // Holding is cleared before the release so that the calls that follow are answered at once.
    host.holding.clear();
    ASSERT_TRUE(host.releaseOldest(QStringLiteral("setBasemapMode")));
    settle();
    ASSERT_EQ(host.callsOf(kLoadData).size(), 1u);
    EXPECT_EQ(host.callsOf(kLoadData)[0].arguments, EncodableValue(NativeMapStreamWriter::packLayers(layers, false)));
    EXPECT_EQ(state->loadedSignature(), NativeMapTextureState::layerSignature(layers));
}

TEST_F(NativeMapTextureStateTest, AFailureLastsOnlyUntilALoadSucceeds)
{
    // Every loadData is answered with an error until this answer is erased.
    host.answers[kLoadData] = [](const MethodCall&, MethodResult& result) {
        result.error(QStringLiteral("INVALID_DATA"), QStringLiteral("Lumecarta native map data is invalid."));
    };
    start();
    settle();
    // The host's error message becomes the reason under the heading.
    EXPECT_EQ(state->failureText(),
              QStringLiteral("Native GPU renderer unavailable.\nLumecarta native map data is invalid."));
    EXPECT_FALSE(state->loadedSignature());

    // The same layers again do not retry; changed ones load, and the texture is back.
    host.calls.clear();
    rebuild();
    settle();
    // Unchanged layers after a failure send no new loadData.
    EXPECT_TRUE(host.callsOf(kLoadData).empty());
    host.answers.erase(kLoadData);
    // A new point size changes the signature, so a load runs again and now succeeds.
    layers[1].style.pointSize = 12;
    rebuild();
    settle();
    EXPECT_FALSE(state->failure());
    EXPECT_EQ(state->textureId(), 7);
    EXPECT_EQ(state->loadedSignature(), NativeMapTextureState::layerSignature(layers));
}

TEST_F(NativeMapTextureStateTest, LayersBeyondWhatTheMapDrawsSayWhyAndSendNothing)
{
    // One more layer than a stream may carry, each sharing the first one's features.
    const std::vector<MapLayerSource> two = layers;
    // The loop stops at kMaxLayerCount + 1 layers, alternating copies of the first two.
    while (layers.size() <= NativeMapStreamWriter::kMaxLayerCount)
        layers.push_back(layers[layers.size() % 2]);
    start();
    settle();
    EXPECT_EQ(state->failureText(),
              QStringLiteral("The map cannot be drawn: 2,049 layers are open, and the map shows at most 2,048 at once."));
    // Over the limit nothing is loaded and no signature is kept.
    EXPECT_TRUE(host.callsOf(kLoadData).empty());
    EXPECT_FALSE(state->loadedSignature());

    // Fewer layers draw again.
    layers = two;
    // Back at two layers the signature differs, so one load runs and the failure clears.
    rebuild();
    settle();
    EXPECT_FALSE(state->failure());
    EXPECT_EQ(host.callsOf(kLoadData).size(), 1u);
}

TEST_F(NativeMapTextureStateTest, WithoutAHandlerTheFailureSaysSoAndALaterLoadCanStillSucceed)
{
    platform::BinaryMessenger bare;
    // The service is rebuilt on a messenger with no host registered, so initialize gets no answer.
    service = NativeMapRendererService::create(bare);
    start();
    ASSERT_TRUE(processEventsUntil([&] { return state->failure().has_value(); }));
    EXPECT_EQ(state->failureText(), QStringLiteral("Native GPU renderer unavailable.\n"
                                                   "No native map renderer answers on this window's channel."));

    // A host registered later on the same messenger answers from then on.
    FakeNativeMapHost lateHost(bare);
    // Hiding a layer changes the signature, which starts the new attempt.
    layers[0].visible = false;
    rebuild();
    settle();
    EXPECT_FALSE(state->failure());
    EXPECT_EQ(state->textureId(), 7);
    EXPECT_EQ(lateHost.callsOf(kLoadData).size(), 1u);
    // state and service are fixture members tied to bare, a local destroyed before them, so both
    // are released here first.
    state.reset();
    service.reset();
}

TEST_F(NativeMapTextureStateTest, AStateThatHasGoneSendsNothingMore)
{
    // Holding initialize keeps the state waiting for its texture.
    host.holding.insert(kInitialize);
    start();
    processPendingEvents();
    state.reset();
    // The answer, texture id 7, arrives after the state is gone.
    host.releaseOldest(kInitialize, std::int64_t{7});
    processPendingEvents();
    EXPECT_EQ(host.methods(), std::vector<QString>{kInitialize});
    // The callback never runs and nothing follows initialize.
    EXPECT_EQ(displayChanges, 0);
}
