/*
 * Checks the models the map compiler writes out: layer style and label settings, features with
 * their attributes and optional label placement, layers as manifest entries and data files, and
 * attribute maps read from decoded JSON. Results are compared as exact JSON text, so key order,
 * number form and nulls are all part of what is tested. Copies of a layer hold their features
 * through one shared list, while each layer object and each feature carries its own serial.
 * Attribute maps share name lists and copy one only when a map adds a name.
 */
#include "models/map_compiler_models.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::geometryFromText;
using formloom::test::jsonText;

namespace {

// Builds a line layer with fixed id, display name, path, two field names and extent [0, 1, 10,
// 11.5], and no CRS text; tests change other fields after construction.
MapLayerSource sampleLayer(MapFeatureList features = {})
{
    return MapLayerSource(QStringLiteral("roads"), QStringLiteral("Roads"), QStringLiteral("/data/roads.shp"),
                          QStringLiteral("line"), std::move(features),
                          {QStringLiteral("name"), QStringLiteral("lanes")}, {0.0, 1.0, 10.0, 11.5}, std::nullopt);
}

// Writes one feature through toJson; the tests pass nullptr for a feature written with no label
// settings at all.
std::string featureText(const CompiledMapFeature& feature, const MapLayerLabels* labels)
{
    JsonWriter out;
    feature.toJson(out, labels);
    return out.takeText();
}

} // namespace

TEST(MapLayerModel, DefaultStyleAndLabelsWriteTheirJsonForms)
{
    // Double settings come out with a fractional part even when whole, and a field that was never
    // set is written as null.
    EXPECT_EQ(jsonText(MapLayerStyle{}),
              R"({"strokeColor":"#2563EB","fillColor":"#93C5FD","strokeWidth":2.0,"outlineWidth":1.5,)"
              R"("pointSize":8.0,"opacity":1.0,"fillOpacity":0.65,"dashed":false,"lineStyle":"solid",)"
              R"("pointShape":"circle"})");
    EXPECT_EQ(jsonText(MapLayerLabels{}),
              R"({"enabled":false,"field":null,"fontSize":12.0,"textColor":"#111827","haloEnabled":true,)"
              R"("haloColor":"#FFFFFF","haloWidth":2.0,"minimumZoom":0.0,"maximumZoom":24.0,)"
              R"("placementSource":"formloom","pointOffsetPixels":8.0})");
    MapLayerLabels labels;
    // A non-ASCII field name is written as raw UTF-8, not escaped, and the whole number 14 given
    // to the font size reads back as 14.0.
    labels.field = QStringLiteral("név");
    labels.fontSize = 14;
    EXPECT_NE(jsonText(labels).find(R"("field":"név","fontSize":14.0,)"), std::string::npos);
}

TEST(MapLayerModel, FeatureWritesLabelPlacementOnlyWhenTheLabelsYieldOne)
{
    const MapAttributeNames names({QStringLiteral("name"), QStringLiteral("lanes")});
    const MapFeaturePointer point = makeMapFeature(7, geometryFromText(R"({"type":"Point","coordinates":[5,7]})"),
                                                   MapAttributes(names, {QStringLiteral("Main"), std::int64_t(2)}));
    const MapFeaturePointer odd = makeMapFeature(8, geometryFromText(R"({"type":"Curve"})"), {});

    // The int64 attribute 2 stays an integer in the output, unlike the double settings.
    const std::string plain = R"({"id":7,"geometry":{"type":"Point","coordinates":[5.0,7.0]},)"
                              R"("attributes":{"name":"Main","lanes":2}})";
    MapLayerLabels off;
    off.field = QStringLiteral("name");
    MapLayerLabels on = off;
    on.enabled = true;
    MapLayerLabels onWithoutField;
    onWithoutField.enabled = true;

    // No labels, disabled labels and enabled labels without a field all leave the feature without
    // a labelPlacement key.
    EXPECT_EQ(featureText(*point, nullptr), plain);
    EXPECT_EQ(featureText(*point, &off), plain);
    EXPECT_EQ(featureText(*point, &onWithoutField), plain);
    // The placement is appended after the attributes, so the expected text is the plain one minus
    // its closing brace; the offset is the labels' default of 8.0.
    EXPECT_EQ(
        featureText(*point, &on),
        plain.substr(0, plain.size() - 1) +
            R"(,"labelPlacement":{"mode":"pointBeside","anchor":[5.0,7.0],"angleRadians":0.0,"offsetPixels":8.0}})");
    // A geometry type with no placement rule gets no placement even with labels on, and its
    // geometry is written back as given.
    EXPECT_EQ(featureText(*odd, &on), R"({"id":8,"geometry":{"type":"Curve"},"attributes":{}})");
}

TEST(MapLayerModel, FeatureCountPrefersTheStatedTotal)
{
    std::vector<MapFeaturePointer> features;
    for (int i = 1; i <= 7; ++i)
        features.push_back(makeMapFeature(i, MapGeometry::point(i, i), {}));
    MapLayerSource layer = sampleLayer(features);
    // Without a stated total, the count is the 7 features held; once totalFeatureCount is set to
    // 10, that value is reported instead.
    EXPECT_EQ(layer.featureCount(), 7);
    layer.totalFeatureCount = 10;
    EXPECT_EQ(layer.featureCount(), 10);
}

TEST(MapLayerModel, SerialsNameEachObjectAndCopiesShareFeatures)
{
    const MapFeaturePointer a = makeMapFeature(1, MapGeometry::point(0, 0), {});
    const MapFeaturePointer b = makeMapFeature(1, MapGeometry::point(0, 0), {});
    // Serials tell objects apart even when id and geometry are equal.
    EXPECT_NE(a->serial(), b->serial());

    MapLayerSource layer = sampleLayer({a});
    MapLayerSource copy = layer;
    // A copied layer gets a new serial but shares the feature objects and the list itself. The
    // style, name, visibility and labels set below on the copy leave the original's values
    // unchanged.
    EXPECT_NE(copy.serial(), layer.serial());
    EXPECT_EQ(copy.features.front().get(), a.get());
    EXPECT_TRUE(copy.features.isSameList(layer.features));
    copy.style.strokeColor = QStringLiteral("#000000");
    copy.name = QStringLiteral("Copy");
    copy.visible = false;
    copy.labels.enabled = true;
    EXPECT_EQ(layer.style.strokeColor, QStringLiteral("#2563EB"));
    EXPECT_EQ(layer.name, QStringLiteral("Roads"));
    EXPECT_TRUE(layer.visible);
    EXPECT_FALSE(layer.labels.enabled);
    // Replacing a copy's features leaves the original's list as it was.
    copy.features = MapFeatureList({a, b});
    EXPECT_EQ(layer.features.size(), 1u);
    EXPECT_FALSE(copy.features.isSameList(layer.features));

    const std::uint64_t serial = layer.serial();
    // Moving hands the serial to the new object. The source gets a fresh serial and an empty
    // feature list whose begin equals its end.
    MapLayerSource moved = std::move(layer);
    EXPECT_EQ(moved.serial(), serial);
    EXPECT_NE(layer.serial(), serial);
    EXPECT_TRUE(layer.features.empty());
    EXPECT_EQ(layer.features.begin(), layer.features.end());

    const std::uint64_t before = copy.serial();
    // Copy assignment acts like copy construction: the target gets a serial unlike both its old
    // one and the source's.
    copy = moved;
    EXPECT_NE(copy.serial(), before);
    EXPECT_NE(copy.serial(), moved.serial());
}

TEST(MapLayerModel, ManifestEntryAndDataFileHaveTheirKeysInOrder)
{
    MapAttributes attributes;
    attributes.set(QStringLiteral("name"), QStringLiteral("A1"));
    // std::monostate is the attribute value that the data file writes as null.
    attributes.set(QStringLiteral("lanes"), std::monostate{});
    MapLayerSource layer = sampleLayer({makeMapFeature(
        3, geometryFromText(R"({"type":"LineString","coordinates":[[0,0],[10,0]]})"), std::move(attributes))});
    layer.visible = false;
    layer.labels.enabled = true;
    layer.labels.field = QStringLiteral("name");

    JsonWriter manifest;
    // The data path comes from the argument, not from the layer. featureCount is 1 from the single
    // feature, and crsWkt is still null. The style and labels are compared through their own
    // jsonText, so only their place in the entry is checked here.
    layer.manifestJson(manifest, u"layers/roads.json");
    EXPECT_EQ(manifest.text(),
              R"({"id":"roads","name":"Roads","geometryType":"line","featureCount":1,"fields":["name","lanes"],)"
              R"("extent":[0.0,1.0,10.0,11.5],"crsWkt":null,"visible":false,"dataPath":"layers/roads.json",)"
              R"("sourceFormat":"shapefile","sourceName":"Roads","style":)" +
                  jsonText(layer.style) + R"(,"labels":)" + jsonText(layer.labels) + "}");

    // The CRS text is set after the manifest was written, so it shows only in the data file, with
    // its inner quotes escaped.
    layer.crsWkt = QStringLiteral("GEOGCS[\"WGS 84\"]");
    // The line from (0,0) to (10,0) is anchored halfway, at (5,0), with angle 0. Its offsetPixels
    // is 0.0 although the labels keep the default point offset of 8.0.
    EXPECT_EQ(layer.featureJson(),
              R"({"type":"OrvantisFeatureCollection","layerId":"roads","geometryType":"line",)"
              R"("crsWkt":"GEOGCS[\"WGS 84\"]","extent":[0.0,1.0,10.0,11.5],"features":[)"
              R"({"id":3,"geometry":{"type":"LineString","coordinates":[[0.0,0.0],[10.0,0.0]]},)"
              R"("attributes":{"name":"A1","lanes":null},)"
              R"("labelPlacement":{"mode":"alongLine","anchor":[5.0,0.0],"angleRadians":0.0,"offsetPixels":0.0}}]})");
}

TEST(MapAttributes, KeepInsertionOrderAndReplaceInPlace)
{
    MapAttributes attributes;
    attributes.set(QStringLiteral("b"), true);
    attributes.set(QStringLiteral("a"), 1.5);
    // Setting an existing name replaces the value where it stands: b keeps first place while its
    // value goes from true to "x".
    attributes.set(QStringLiteral("b"), QStringLiteral("x"));
    EXPECT_EQ(jsonText(attributes), R"({"b":"x","a":1.5})");
    ASSERT_TRUE(attributes.find(u"a"));
    EXPECT_EQ(std::get<double>(*attributes.find(u"a")), 1.5);
    // A name never set gives an empty result.
    EXPECT_FALSE(attributes.find(u"c"));

    // A shared name list is copied, not changed, when one map gains a name.
    const MapAttributeNames names({QStringLiteral("a")});
    // Both maps start from the same name list. Adding z to second gives it a list of its own, so
    // first still writes only a.
    const MapAttributes first(names, {std::int64_t(1)});
    MapAttributes second(names, {std::int64_t(2)});
    second.set(QStringLiteral("z"), false);
    EXPECT_EQ(jsonText(first), R"({"a":1})");
    EXPECT_EQ(jsonText(second), R"({"a":2,"z":false})");

    // Repeated names in a list are refused, and so is a value count that does not match the name
    // count.
    EXPECT_THROW(MapAttributeNames({QStringLiteral("a"), QStringLiteral("a")}), std::invalid_argument);
    EXPECT_THROW(MapAttributes(names, {}), std::invalid_argument);
}

TEST(MapAttributes, ReadFromJsonAsADecodedMap)
{
    // Small objects and large ones (looked up through an index) fold repeated keys alike,
    // with and without a pool.
    for (int padding : {0, 40}) {
        // n appears twice: the result keeps n in first place with the last value, 5. big is one
        // past the largest int64, so it comes back as the nearest double. The nested array and
        // object are turned into text.
        std::string json = R"({"n":1,"big":9223372036854775808,"d":2.0,"t":"Ünï","b":false,"z":null,)"
                           R"("list":[1,"a"],"obj":{"k":true},"n":5)";
        std::string expected = R"({"n":5,"big":9223372036854776000.0,"d":2.0,"t":"Ünï","b":false,"z":null,)"
                               R"("list":"[1, a]","obj":"{k: true}")";
        // Padding adds 40 more keys, so the same folding is checked on an object large enough to
        // be looked up through the index.
        for (int i = 0; i < padding; ++i) {
            json += ",\"p" + std::to_string(i) + "\":" + std::to_string(i);
            expected += ",\"p" + std::to_string(i) + "\":" + std::to_string(i);
        }
        const rapidjson::Document document = parseJson(QByteArray::fromStdString(json + "}"));
        AttributeNamePool pool;
        EXPECT_EQ(jsonText(MapAttributes::fromJson(document)), expected + "}");
        EXPECT_EQ(jsonText(MapAttributes::fromJson(document, &pool)), expected + "}");
    }
    // A value that is not an object gives an empty map rather than an error.
    EXPECT_TRUE(MapAttributes::fromJson(rapidjson::Value(3)).empty());
}

TEST(MapAttributes, PoolSharesOneNameListAmongObjectsWithTheSameKeys)
{
    AttributeNamePool pool;
    const rapidjson::Document documents =
        parseJson(R"([{"name":"a","kind":1},{"name":"b","kind":2},{"kind":3,"name":"c"},{"kind":4,"name":"d"}])");
    std::vector<MapAttributes> read;
    for (const auto& object : documents.GetArray())
        read.push_back(MapAttributes::fromJson(object, &pool));
    // The first two objects list name then kind and share one list. The third has the same keys in
    // the other order and gets a different list, which the fourth then shares; its JSON keeps that
    // key order.
    EXPECT_TRUE(read[0].names().sharesWith(read[1].names()));
    EXPECT_FALSE(read[1].names().sharesWith(read[2].names()));
    EXPECT_TRUE(read[2].names().sharesWith(read[3].names()));
    EXPECT_EQ(jsonText(read[3]), R"({"kind":4,"name":"d"})");
}
