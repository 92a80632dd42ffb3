// Line labels worked out ahead on other threads land exactly where the pass working them
// out one after another in order puts them, over crowded layers of every kind of line.
#include "screens/data_viewer/map/data_map_label_pass.h"

#include "screens/data_viewer/map/crowded_label_layer.h"
#include "screens/data_viewer/map/map_painter_rig.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <thread>

using namespace formloom;
using namespace formloom::test;

namespace {

// A pass that is never told which features come, so it works out each label in turn.
class InOrderPass final : public MapLabelPass {
public:
    // Every override hands its call unchanged to inner, and these five calls are all inner ever
    // receives.
    void beginPass(QSizeF size) override { inner.beginPass(size); }
    void placeFeatureLabel(const LayerDrawSource& layer, std::size_t feature,
                           const DataMapTransform& transform) override
    {
        inner.placeFeatureLabel(layer, feature, transform);
    }
    void placePointFeatureLabelAt(const LayerDrawSource& layer, std::size_t feature, QPointF point) override
    {
        inner.placePointFeatureLabelAt(layer, feature, point);
    }
    void drawPlacedLabels(MapCanvas& canvas) override { inner.drawPlacedLabels(canvas); }
    void paintLabelsOnly(MapCanvas& canvas, const MapFrameContent& content) override
    {
        inner.paintLabelsOnly(canvas, content);
    }

    // Public, so the test can compare inner's labelCount with the pass that works ahead. Both are
    // built on the application font family, so their text measures alike.
    DataMapLabelPass inner{QGuiApplication::font().family()};
};

// One drawn label: its text, centre and angle. The defaulted == compares exactly, so the two
// passes must agree to the last bit, with no tolerance.
struct Placed {
    QString text;
    double x, y, angle;
    bool operator==(const Placed&) const = default;
};

// The DrawLabel calls are kept in recorded order, because the tests compare labels element by
// element.
std::vector<Placed> labelsOf(const RecordingMapCanvas& canvas)
{
    std::vector<Placed> placed;
    for (const CanvasCall& call : canvas.of(CanvasCall::DrawLabel))
        placed.push_back({call.text, call.centre.x(), call.centre.y(), call.angle});
    return placed;
}

} // namespace

// Each case gets a fresh rig and fresh passes, so nothing from one case's labels carries into the
// next.
TEST(LineLabelLookahead, PlacesEveryLabelWhereThePassInOrderDoes)
{
    struct Case {
        const char* name;
        unsigned seed;
        std::size_t features;
        bool halo;
        double haloWidth;
        double fontSize;
    };
    const Case cases[] = {
        {"halo, many runs", 1, 30000, true, 2.0, 12.0},
        {"no halo", 2, 9000, false, 0.0, 12.0},
        {"wide halo, large text", 3, 9000, true, 5.0, 20.0},
        {"small text", 4, 4000, true, 1.0, 7.0},
    };
    for (const Case& c : cases) {
        MapPainterRig rig;
        MapLayerSource& layer = rig.layers.emplace_back(crowdedLayer(c.features, c.seed));
        layer.labels.haloEnabled = c.halo;
        layer.labels.haloWidth = c.haloWidth;
        layer.labels.fontSize = c.fontSize;
        DataMapLabelPass ahead(QGuiApplication::font().family());
        InOrderPass inOrder;
        // Both runs go through settledPass over the same rig and inputs; only the label pass
        // differs.
        const std::vector<Placed> expected = labelsOf(rig.settledPass(&inOrder));
        const std::vector<Placed> actual = labelsOf(rig.settledPass(&ahead));
        // Without more than 60 labels an exact match would prove little. An ASSERT failing here
        // ends the whole test, not just this case.
        ASSERT_GT(expected.size(), 60u) << c.name;
        EXPECT_EQ(actual.size(), expected.size()) << c.name;
        // The loop stops at the shorter length, so a size mismatch already reported cannot index
        // past the end. The first differing label stops the test with its index and text.
        for (std::size_t i = 0; i < std::min(actual.size(), expected.size()); ++i)
            ASSERT_EQ(actual[i], expected[i]) << c.name << ", label " << i << " " << expected[i].text.toStdString();
        EXPECT_EQ(ahead.labelCount(), inOrder.inner.labelCount()) << c.name;
    }
}

TEST(LineLabelLookahead, FeaturesAskedForOutOfTheExpectedOrderAreWorkedOutInTurn)
{
    MapPainterRig rig;
    rig.layers.push_back(crowdedLayer(6000, 5));
    // Frame content is built directly so the pass can be driven call by call, without the painter.
    const MapFrameContent content = rig.painter(rig.inputs()).frameContent(rig.size);
    const LayerDrawSource& layer = content.layers.front();
    const DataMapTransform transform(content.size, content.extent, content.pan, content.useWebMercator, content.zoom,
                                     layer.converter);
    std::vector<std::uint32_t> expected(6000);
    for (std::uint32_t i = 0; i < expected.size(); ++i)
        expected[i] = i;
    // Told of every feature, then asked for every other one from the 3000th on.
    auto asked = [](std::uint32_t i) { return i < 3000 || i % 2 == 0; };
    DataMapLabelPass ahead(QGuiApplication::font().family());
    InOrderPass inOrder;
    RecordingMapCanvas aheadCanvas, inOrderCanvas;
    ahead.beginPass(content.size);
    inOrder.beginPass(content.size);
    // Only the pass that works ahead is told which features to expect. The in-order pass is just
    // asked for them.
    ahead.expectFeatureLabels(layer, expected, transform);
    for (const std::uint32_t i : expected) {
        if (!asked(i))
            continue;
        ahead.placeFeatureLabel(layer, i, transform);
        // Both passes receive the same asked features in the same order, so the two label lists
        // should match.
        inOrder.placeFeatureLabel(layer, i, transform);
    }
    ahead.drawPlacedLabels(aheadCanvas);
    inOrder.drawPlacedLabels(inOrderCanvas);
    EXPECT_EQ(labelsOf(aheadCanvas), labelsOf(inOrderCanvas));
    EXPECT_GT(labelsOf(inOrderCanvas).size(), 60u);
}

// Feature count and seed differ from the other tests, so this runs over another crowded layer.
TEST(LineLabelLookahead, LabelsOnlyFramesPlaceTheLabelsOfAPassInOrder)
{
    // Lines and polygons, and the same with points among them (whose labels go beside them,
    // so the lines after the first point are worked out in turn).
    for (const bool withPoints : {false, true}) {
        MapPainterRig rig;
        rig.layers.push_back(crowdedLayer(12000, 6, withPoints));
        rig.layers.back().labels.haloWidth = 1.5;
        const MapFrameContent content = rig.painter(rig.inputs()).frameContent(rig.size);
        // A pass whose text keeper belongs to another thread works nothing out ahead.
        std::shared_ptr<MapLabelTextKeeper> elsewhere;
        // The join makes sure the keeper is fully built before the pass takes it.
        std::thread([&] { elsewhere = std::make_shared<MapLabelTextKeeper>(QGuiApplication::font().family()); })
            .join();
        DataMapLabelPass inOrder(elsewhere);
        DataMapLabelPass ahead(QGuiApplication::font().family());
        RecordingMapCanvas inOrderCanvas, aheadCanvas;
        // Each pass paints labels only into its own recording canvas, over the same frame content.
        inOrder.paintLabelsOnly(inOrderCanvas, content);
        ahead.paintLabelsOnly(aheadCanvas, content);
        const std::vector<Placed> expected = labelsOf(inOrderCanvas);
        EXPECT_GT(expected.size(), 60u) << withPoints;
        EXPECT_EQ(labelsOf(aheadCanvas), expected) << withPoints;
    }
}
