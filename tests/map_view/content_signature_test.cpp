/*
 * Tests contentSignature, a 64-bit value over a list of map layers, and the label range and budget
 * helpers. Each edit is made on a fresh pair of layers, and the signature must change exactly when
 * the edit is marked as changing what a frame draws; the dashed flag, point shape, label offset
 * and layer name are marked as not changing it. Copies of a layer list sign differently from the
 * originals, so the value depends on more than equal field values.
 */
#include "map_view/content_signature.h"
#include "map_view/label_range.h"

#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

// The first layer holds one point feature and the second none, so edits to l[0] touch a layer with
// content and the order edit swaps two unlike layers.
std::vector<MapLayerSource> twoLayers()
{
    return {
        layerOf(QStringLiteral("line"), {featureFromJson(1, R"({"type":"Point","coordinates":[1,2]})")}, {0, 0, 1, 1}),
        layerOf(QStringLiteral("polygon"), {}, {0, 0, 1, 1})};
}

} // namespace

TEST(ContentSignature, ChangesWithWhatTheFrameDraws)
{
    const struct {
        const char* edit;
        std::function<void(std::vector<MapLayerSource>&)> apply;
        bool changes;
    } cases[] = {
        {"stroke colour", [](auto& l) { l[0].style.strokeColor = QStringLiteral("#FF0000"); }, true},
        {"fill colour", [](auto& l) { l[1].style.fillColor = QStringLiteral("#FF0000"); }, true},
        {"stroke width", [](auto& l) { l[0].style.strokeWidth = 3; }, true},
        {"outline width", [](auto& l) { l[0].style.outlineWidth = 3; }, true},
        {"point size", [](auto& l) { l[0].style.pointSize = 3; }, true},
        {"opacity", [](auto& l) { l[0].style.opacity = 0.5; }, true},
        {"fill opacity", [](auto& l) { l[0].style.fillOpacity = 0.5; }, true},
        {"line style", [](auto& l) { l[0].style.lineStyle = QStringLiteral("dotted"); }, true},
        {"visibility", [](auto& l) { l[1].visible = false; }, true},
        {"order", [](auto& l) { std::swap(l[0], l[1]); }, true},
        {"features",
         [](auto& l) {
             // The second layer, empty until now, gets a point feature.
             l[1].features = MapFeatureList({featureFromJson(2, R"({"type":"Point","coordinates":[1,2]})")});
         },
         true},
        {"labels on", [](auto& l) { l[0].labels.enabled = true; }, true},
        {"label field", [](auto& l) { l[0].labels.field = QStringLiteral("name"); }, true},
        {"font size", [](auto& l) { l[0].labels.fontSize = 14; }, true},
        {"text colour", [](auto& l) { l[0].labels.textColor = QStringLiteral("#000000"); }, true},
        {"halo", [](auto& l) { l[0].labels.haloEnabled = false; }, true},
        {"halo colour", [](auto& l) { l[0].labels.haloColor = QStringLiteral("#000000"); }, true},
        {"halo width", [](auto& l) { l[0].labels.haloWidth = 1; }, true},
        {"minimum zoom", [](auto& l) { l[0].labels.minimumZoom = 1; }, true},
        {"maximum zoom", [](auto& l) { l[0].labels.maximumZoom = 5; }, true},
        {"dashed flag", [](auto& l) { l[0].style.dashed = true; }, false},
        {"point shape", [](auto& l) { l[0].style.pointShape = QStringLiteral("square"); }, false},
        {"label offset", [](auto& l) { l[0].labels.pointOffsetPixels = 2; }, false},
        {"name", [](auto& l) { l[0].name = QStringLiteral("Renamed"); }, false},
    };
    for (const auto& c : cases) {
        std::vector<MapLayerSource> layers = twoLayers();
        const std::uint64_t before = contentSignature(layers);
        // Signing the same list twice must give the same value before any edit is applied.
        EXPECT_EQ(contentSignature(layers), before) << c.edit;
        c.apply(layers);
        EXPECT_EQ(contentSignature(layers) != before, c.changes) << c.edit;
    }
    // A copy of a layer is another layer.
    const std::vector<MapLayerSource> layers = twoLayers();
    const std::vector<MapLayerSource> copies = layers;
    EXPECT_NE(contentSignature(copies), contentSignature(layers));
}

TEST(LabelRange, ZoomLimitsAndBudget)
{
    MapLayerLabels labels;
    labels.enabled = true;
    labels.field = QStringLiteral("name");
    labels.minimumZoom = 2;
    labels.maximumZoom = 24;
    const struct {
        double maximum;
        double zoom;
        bool shows;
    } cases[] = {{24, 1.9, false}, {24, 2, true}, {24, 1e6, true}, {5, 5, true}, {5, 5.01, false}, {30, 100, true}};
    // With minimumZoom 2, zoom 1.9 hides labels and 2 shows them; a maximum of 5 shows at 5 and
    // hides at 5.01, while maximums of 24 and 30 still show at zooms of a million and 100.
    for (const auto& c : cases) {
        labels.maximumZoom = c.maximum;
        EXPECT_EQ(labelRangeHolds(labels, c.zoom), c.shows) << c.maximum << " " << c.zoom;
    }
    // Without a label field the range does not hold at zoom 3, although that zoom lies inside the
    // limits.
    labels.field.reset();
    EXPECT_FALSE(labelRangeHolds(labels, 3));

    EXPECT_EQ(labelBudgetFor(QSizeF(1000, 700)), 108);
    EXPECT_EQ(labelBudgetFor(QSizeF(600, 400)), 60);
    EXPECT_EQ(labelBudgetFor(QSizeF(1920, 1080)), 220);
}
