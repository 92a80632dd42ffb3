// Filtering and paging of the attribute table, and the search index behind them.
#include "controllers/attribute_search_index.h"
#include "controllers/attribute_table_model.h"
#include "controllers/attribute_table_text.h"
#include "controllers/geometry_icon_kind.h"
#include "controllers/layer_order.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <limits>

using namespace formloom;

namespace {

// Every layer built here has the same id and name, which the serial test relies on. The bounds are
// the unit square.
MapLayerSource layerWith(std::vector<MapFeaturePointer> features, QStringList fields = {})
{
    return MapLayerSource(QStringLiteral("roads"), QStringLiteral("Roads"), QString(), QStringLiteral("line"),
                          MapFeatureList(std::move(features)), std::move(fields), {0, 0, 1, 1}, std::nullopt);
}

// Each feature is a point at the origin. Attribute names and values pair up by position.
MapFeaturePointer feature(std::int64_t id, std::vector<QString> names = {}, std::vector<MapAttributeValue> values = {})
{
    return makeMapFeature(id, test::geometryFromText(R"({"type":"Point","coordinates":[0,0]})"),
                          MapAttributes(MapAttributeNames(std::move(names)), std::move(values)));
}

// `count` features with ids 1 to count and one text attribute "name" of "road <id>".
MapLayerSource numberedLayer(int count)
{
    std::vector<MapFeaturePointer> features;
    MapAttributeNames names({QStringLiteral("name")});
    // Ids start at 1, so the feature at position p has id p + 1.
    for (int i = 1; i <= count; ++i)
        features.push_back(makeMapFeature(i, test::geometryFromText(R"({"type":"Point","coordinates":[0,0]})"),
                                          MapAttributes(names, {QStringLiteral("road %1").arg(i)})));
    return layerWith(std::move(features), {QStringLiteral("name")});
}

// The model returns positions in layer.features. This maps them to ids so the cases can list ids.
std::vector<std::int64_t> idsOf(const MapLayerSource& layer, const std::vector<std::size_t>& positions)
{
    std::vector<std::int64_t> ids;
    for (std::size_t p : positions)
        ids.push_back(layer.features[p]->id());
    return ids;
}

} // namespace

TEST(AttributeTableText, FeatureCounts)
{
    // Under 1000 a count prints whole. Up to 9999 it takes one decimal with K, and from 10000
    // whole K. From a million the same split applies with M. 9999 gives "10.0K": the count, not
    // the rounded value, picks the form. The largest int64 still prints as whole millions.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.0K"},
        {1500, "1.5K"},
        {9999, "10.0K"},
        {10000, "10K"},
        {999999, "1000K"},
        {1000000, "1.0M"},
        {9999999, "10.0M"},
        {12345678, "12M"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036855M"},
    };
    for (const auto& [count, text] : cases)
        EXPECT_EQ(formatFeatureCount(count), QString::fromUtf8(text)) << count;
}

TEST(AttributeTableText, ValueTextsAndGeometryIcons)
{
    EXPECT_EQ(attributeValueText(MapAttributeValue()), QString());
    EXPECT_EQ(attributeValueText(MapAttributeValue(true)), QStringLiteral("true"));
    EXPECT_EQ(attributeValueText(MapAttributeValue(std::int64_t(-42))), QStringLiteral("-42"));
    // A whole double keeps its ".0".
    EXPECT_EQ(attributeValueText(MapAttributeValue(5.0)), QStringLiteral("5.0"));
    EXPECT_EQ(attributeValueText(MapAttributeValue(QStringLiteral("Main road"))), QStringLiteral("Main road"));

    // Type names match without regard to case or a "multi" prefix. Empty or unknown types get the
    // layers icon.
    const std::pair<const char*, GeometryIconKind> icons[] = {
        {"multipoint", GeometryIconKind::point}, {"Point", GeometryIconKind::point},
        {"LINE", GeometryIconKind::line},        {"multilinestring", GeometryIconKind::line},
        {"polygon", GeometryIconKind::polygon},  {"", GeometryIconKind::layers},
        {"raster", GeometryIconKind::layers},
    };
    for (const auto& [type, kind] : icons)
        EXPECT_EQ(geometryIconKind(QString::fromUtf8(type)), kind) << type;
}

TEST(AttributeTableModel, SearchMatchesIdsFieldNamesAndValuesIgnoringCaseAndBlanks)
{
    std::vector<MapFeaturePointer> features;
    for (std::int64_t id : {12, 112, 120, 7, 21})
        features.push_back(feature(id));
    features.push_back(feature(300, {QStringLiteral("kind")}, {QStringLiteral("Main road")}));
    features.push_back(feature(301, {QStringLiteral("ROAD_ID")}, {std::int64_t(5)}));
    features.push_back(feature(302, {QStringLiteral("kind")}, {MapAttributeValue()}));
    features.push_back(feature(303, {QStringLiteral("flag")}, {true}));
    const MapLayerSource layer = layerWith(std::move(features));
    AttributeTableModel model;

    // "12" matches inside 112 and 120. The needle is trimmed and lowered, so "  ROAD \t" finds the
    // name ROAD_ID (301) and the value "Main road" (300). Blank needles match every feature.
    // "TRUE" matches the bool's text. "kind" matches a field name even when its value is null
    // (302). "30" matches inside ids 300 to 303.
    const std::pair<const char*, std::vector<std::int64_t>> cases[] = {
        {"12", {12, 112, 120}},
        {"  ROAD \t", {300, 301}},
        {"   ", {12, 112, 120, 7, 21, 300, 301, 302, 303}},
        {"", {12, 112, 120, 7, 21, 300, 301, 302, 303}},
        {"TRUE", {303}},
        {"kind", {300, 302}},
        // A needle never matches across the end of one piece and the start of the next.
        {"kindmain", {}},
        {"d5", {}},
        {"30", {300, 301, 302, 303}},
    };
    for (const auto& [text, ids] : cases)
        EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, QString::fromUtf8(text))), ids) << text;
    // With no layer the result is an empty list, not a null pointer, since the test dereferences
    // it.
    EXPECT_TRUE(model.filteredFeatures(nullptr, QStringLiteral("12"))->empty());
}

TEST(AttributeTableModel, UnusualNeedlesMatchExactly)
{
    std::vector<MapFeaturePointer> features;
    // A value holding a NUL character is matched literally.
    features.push_back(feature(1, {QStringLiteral("note")}, {QString(QChar(0)) + QStringLiteral("x")}));
    features.push_back(feature(2, {QStringLiteral("note")}, {QStringLiteral("ÄPFEL straße")}));
    features.push_back(feature(3, {QStringLiteral("note")}, {QStringLiteral("\U0001F600 smile")}));
    const MapLayerSource layer = layerWith(std::move(features));
    AttributeTableModel model;
    EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, QString(QChar(0)) + QStringLiteral("x"))),
              std::vector<std::int64_t>{1});
    EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, QStringLiteral("äpfel"))), std::vector<std::int64_t>{2});
    // Lowering does not expand ß, so "STRASSE" finds nothing.
    EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, QStringLiteral("STRASSE"))), std::vector<std::int64_t>{});
    EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, QStringLiteral("\U0001F600"))),
              std::vector<std::int64_t>{3});
}

TEST(AttributeTableModel, CharactersBeyondTheBasicPlaneMatchIdsNamesAndValuesInFullLowerCase)
{
    std::vector<MapFeaturePointer> features;
    features.push_back(feature(1, {QStringLiteral("note")}, {QStringLiteral("\U0001F6A7 Road works")}));
    features.push_back(feature(2, {QStringLiteral("STATUS\U0001F6A7")}, {QStringLiteral("open")}));
    // Deseret capitals, whose lower case lies beyond the Basic Plane as well.
    features.push_back(feature(3, {QStringLiteral("note")}, {QStringLiteral("\U00010400\U00010401 Deseret")}));
    features.push_back(feature(4, {QStringLiteral("note")}, {QStringLiteral("x\U0001F600y")}));
    features.push_back(feature(1234, {QStringLiteral("count")}, {std::int64_t(1)}));
    features.push_back(
        feature(6, {QStringLiteral("note")}, {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("z")}));
    features.push_back(feature(7, {QStringLiteral("note")}, {MapAttributeValue()}));
    const MapLayerSource layer = layerWith(std::move(features));

    // What the table's search means, applied feature by feature on the texts themselves.
    const auto expectedIds = [&](const QString& text) {
        const QString q = searchNeedle(text);
        std::vector<std::int64_t> ids;
        for (const MapFeaturePointer& f : layer.features) {
            bool match = QString::number(f->id()).contains(q);
            const MapAttributes& attributes = f->attributes();
            for (std::size_t a = 0; !match && a < attributes.size(); ++a)
                match = attributes.name(a).toLower().contains(q) ||
                        attributeValueText(attributes.value(a)).toLower().contains(q);
            if (match)
                ids.push_back(f->id());
        }
        return ids;
    };
    const std::pair<QString, std::vector<std::int64_t>> cases[] = {
        {QStringLiteral("\U0001F6A7"), {1, 2}},
        {QStringLiteral(" \U0001F6A7 ROAD "), {1}},
        {QStringLiteral("status\U0001F6A7"), {2}},
        {QStringLiteral("\U0001F6A71"), {}},
        {QStringLiteral("\U00010400"), {3}},
        {QStringLiteral("\U00010428\U00010429 des"), {3}},
        {QStringLiteral("\U0001F600"), {4}},
        {QStringLiteral("X\U0001F600Y"), {4}},
        {QStringLiteral("\U0001F600z"), {}},
        // A lone half of a pair matches the texts that hold it, paired there or not.
        {QString(QChar(0xD83D)), {1, 2, 4, 6}},
        {QStringLiteral("a") + QChar(0xD83D), {6}},
    };
    AttributeTableModel model;
    for (const auto& [text, ids] : cases) {
        EXPECT_EQ(idsOf(layer, *model.filteredFeatures(&layer, text)), ids) << text.toStdString();
        EXPECT_EQ(expectedIds(text), ids) << text.toStdString();
    }
}

// 250 features in pages of 100 make 3 pages. first() and last() are 1-based positions among the
// matches, so page 2 runs from 201 to 250. Requests past the end clamp to 2, and negative ones
// clamp to 0.
TEST(AttributeTableModel, PagesOfAHundredClampedToTheLastPage)
{
    const MapLayerSource layer = numberedLayer(250);
    AttributeTableModel model;
    struct Case {
        int requested;
        int page;
        std::size_t first, last;
        bool previous, next;
    };
    const Case cases[] = {
        {0, 0, 1, 100, false, true},   {1, 1, 101, 200, true, true}, {2, 2, 201, 250, true, false},
        {9, 2, 201, 250, true, false}, {-3, 0, 1, 100, false, true},
    };
    for (const Case& c : cases) {
        const AttributeTablePage page = model.page(&layer, QString(), c.requested);
        EXPECT_EQ(page.matchCount, 250u);
        EXPECT_EQ(page.pageCount, 3);
        EXPECT_EQ(page.page, c.page) << c.requested;
        EXPECT_EQ(page.first(), c.first) << c.requested;
        EXPECT_EQ(page.last(), c.last) << c.requested;
        EXPECT_EQ(page.hasPrevious(), c.previous);
        EXPECT_EQ(page.hasNext(), c.next);
        EXPECT_EQ(layer.features[page.rows.front()]->id(), std::int64_t(c.first));
    }
    // A search that shrinks the matches pulls a page beyond the last back to the last one.
    const AttributeTablePage shrunk = model.page(&layer, QStringLiteral("road 1"), 2);
    // "road 1", "road 10" to "road 19" and "road 100" to "road 199".
    EXPECT_EQ(shrunk.matchCount, 111u);
    // 111 matches make only 2 pages, so the request for page 2 falls back to page 1, which holds
    // matches 101 to 111.
    EXPECT_EQ(shrunk.page, 1);
    EXPECT_EQ(shrunk.first(), 101u);
    EXPECT_EQ(shrunk.last(), 111u);
}

TEST(AttributeTableModel, EmptyLayerHasOnePageAndNoRows)
{
    const MapLayerSource layer = layerWith({});
    AttributeTableModel model;
    // An empty layer still has one page. Requesting page 4 clamps to 0, and first() reports 0
    // instead of 1.
    const AttributeTablePage page = model.page(&layer, QString(), 4);
    EXPECT_EQ(page.page, 0);
    EXPECT_EQ(page.pageCount, 1);
    EXPECT_EQ(page.first(), 0u);
    EXPECT_TRUE(page.rows.empty());
}

TEST(AttributeTableModel, IndexIsBuiltOncePerLayerAndKeyedBySerialNotName)
{
    MapLayerSource first = numberedLayer(5);
    std::vector<MapFeaturePointer> other;
    other.push_back(feature(1, {QStringLiteral("name")}, {QStringLiteral("river")}));
    MapLayerSource second = layerWith(std::move(other), {QStringLiteral("name")});
    ASSERT_EQ(first.name, second.name);
    ASSERT_EQ(first.id, second.id);
    AttributeTableModel model;
    // Same name and id but different features: each layer gets its own index, keyed by serial.
    EXPECT_EQ(model.filteredFeatures(&first, QStringLiteral("river"))->size(), 0u);
    EXPECT_EQ(model.filteredFeatures(&second, QStringLiteral("river"))->size(), 1u);
    EXPECT_EQ(model.indexCount(), 2u);
    // The same text again is handed out as it was; another keystroke reuses the index.
    const auto again = model.filteredFeatures(&second, QStringLiteral(" RIVER"));
    // " RIVER" and "river " both become "river", and the cached result comes back as the same
    // pointer.
    EXPECT_EQ(again, model.filteredFeatures(&second, QStringLiteral("river ")));
    EXPECT_EQ(model.filteredFeatures(&first, QStringLiteral("road 3"))->size(), 1u);
    // A new needle on a known layer adds no index.
    EXPECT_EQ(model.indexCount(), 2u);
    // A layer given new features gets a new index.
    second.features = MapFeatureList({feature(9, {QStringLiteral("name")}, {QStringLiteral("lake")})});
    EXPECT_EQ(model.filteredFeatures(&second, QStringLiteral("river"))->size(), 0u);
    EXPECT_EQ(model.filteredFeatures(&second, QStringLiteral("lake"))->size(), 1u);

    // Indexes of layers missing from the span are dropped.
    model.keepOnly(std::span<const MapLayerSource>(&first, 1));
    EXPECT_EQ(model.indexCount(), 1u);
    // "road" matches all five features, so feature 3 sits at position 3. "road 4" matches only
    // that feature, giving 0. Feature 0 is not among the matches of "road 4", giving nullopt.
    EXPECT_EQ(model.positionAmongMatches(&first, QStringLiteral("road"), first.features[3].get()), 3u);
    EXPECT_EQ(model.positionAmongMatches(&first, QStringLiteral("road 4"), first.features[3].get()), 0u);
    EXPECT_EQ(model.positionAmongMatches(&first, QStringLiteral("road 4"), first.features[0].get()), std::nullopt);
}

TEST(AttributeTableModel, IndexesPreparedInTheBackgroundAnswerLikeOnesBuiltOnDemand)
{
    std::vector<MapLayerSource> layers;
    for (int count : {30000, 20000, 10})
        layers.push_back(numberedLayer(count));
    AttributeTableModel model;
    for (const MapLayerSource& layer : layers) {
        model.prepare(&layer);
        // Preparing the same layer twice must not start a second build.
        model.prepare(&layer);
    }
    model.prepare(nullptr);
    // The second layer goes while its index may still be waiting or being built.
    model.keepOnly(std::span<const MapLayerSource>(layers.data(), 1));
    // In 30000 features, "road 2999" matches 2999 and 29990 to 29999, which makes 11.
    EXPECT_EQ(model.filteredFeatures(&layers[0], QStringLiteral("road 2999"))->size(), 11u);
    // Layer 2's index is built on demand, so two indexes exist again. "road 1" matches road 1 and
    // road 10.
    EXPECT_EQ(model.filteredFeatures(&layers[2], QStringLiteral("road 1"))->size(), 2u);
    EXPECT_EQ(model.indexCount(), 2u);
    AttributeTableModel other;
    // other is destroyed at the end of the test, possibly while this index is still pending.
    other.prepare(&layers[1]);
}

TEST(AttributeTableModel, LargeLayersMatchAsFeatureByFeature)
{
    // Enough features for the index to be built and matched in chunks on several threads.
    const MapLayerSource layer = numberedLayer(50000);
    AttributeTableModel model;
    const auto matches = model.filteredFeatures(&layer, QStringLiteral("4999"));
    // 4999, 14999, 24999, 34999, 44999 and 49990 to 49999 make 15 matches, in layer order.
    EXPECT_EQ(idsOf(layer, *matches), (std::vector<std::int64_t>{4999, 14999, 24999, 34999, 44999, 49990, 49991, 49992,
                                                                 49993, 49994, 49995, 49996, 49997, 49998, 49999}));
}

TEST(LayerOrder, MovesCountTheTargetBeforeRemoval)
{
    struct Case {
        std::size_t from, to;
        std::vector<int> order;
        bool changed;
    };
    // to counts positions before removal. Moving 0 to 2 lands before the old item 2, giving
    // {1,0,2}, and 3 means the end. A to equal to from or from + 1 leaves the order as it was. An
    // out-of-range index returns false and changes nothing.
    const Case cases[] = {
        {0, 2, {1, 0, 2}, true},  {0, 3, {1, 2, 0}, true},  {2, 0, {2, 0, 1}, true},  {1, 1, {0, 1, 2}, false},
        {1, 2, {0, 1, 2}, false}, {3, 0, {0, 1, 2}, false}, {0, 4, {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        std::vector<int> items = {0, 1, 2};
        EXPECT_EQ(moveLayer(items, c.from, c.to), c.changed) << c.from << "->" << c.to;
        EXPECT_EQ(items, c.order) << c.from << "->" << c.to;
    }
    // Layers keep their serials as they move.
    std::vector<MapLayerSource> layers;
    layers.push_back(numberedLayer(1));
    layers.push_back(numberedLayer(2));
    const std::uint64_t first = layers[0].serial();
    moveLayer(layers, 0, 2);
    // The layer moved from 0 to 2 sits at index 1 and keeps its serial, so its cached index stays
    // valid.
    EXPECT_EQ(layers[1].serial(), first);
}
