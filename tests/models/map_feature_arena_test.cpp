/*
 * Checks MapFeatureArena, a store of fixed capacity that features are placed into slot by slot.
 * emplace fills a slot with an id, a geometry and an attribute map that attributes() builds in the
 * arena's storage. text() makes attribute texts there, and feature() hands out a pointer to a
 * filled slot. The tests check four things: features and their values outlive the arena's own
 * shared_ptr, a slot can be filled only once and read only when filled, serials stay unique across
 * arenas, and each feature keeps its own name list and values however the lists vary.
 */
#include "models/map_feature_arena.h"

#include "core/json_reader.h"
#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace formloom;
using formloom::test::jsonText;

namespace {

// Gives a fresh two-name list for each feature of the first test.
MapAttributeNames twoNames()
{
    return MapAttributeNames({QStringLiteral("name"), QStringLiteral("count")});
}

} // namespace

TEST(MapFeatureArena, FeaturesAndTheirValuesLiveAsLongAsAnyPointerToThem)
{
    std::vector<MapFeaturePointer> features;
    std::optional<MapAttributes> copied;
    {
        // The arena's shared_ptr ends with this block; the features taken from it are read after
        // that.
        const std::shared_ptr<MapFeatureArena> arena = MapFeatureArena::create(3);
        for (std::size_t slot = 0; slot < 3; ++slot) {
            // A text too long for the value itself, so it sits in the arena's store.
            std::vector<MapAttributeValue> values = {QStringLiteral("feature %1 of the arena").arg(slot),
                                                     std::int64_t(slot)};
            // Slot i gets id 10 + i, so the features taken from slots 0 and 2 read back ids 10 and
            // 12.
            arena->emplace(slot, std::int64_t(10 + slot), MapGeometry::point(double(slot), 1.0),
                           arena->attributes(twoNames(), values));
        }
        features = {arena->feature(0), arena->feature(2)};
        // A copy of a map whose values live in the arena has values of its own.
        copied.emplace(arena->feature(1)->attributes());
        // A slot already filled cannot be filled again: emplace throws std::logic_error.
        EXPECT_THROW(arena->emplace(1, 1, MapGeometry::point(0, 0), MapAttributes()), std::logic_error);
    }
    EXPECT_EQ(features[0]->id(), 10);
    EXPECT_EQ(features[1]->id(), 12);
    EXPECT_EQ(jsonText(features[1]->attributes()), R"({"name":"feature 2 of the arena","count":2})");
    EXPECT_EQ(jsonText(features[1]->geometry()), R"({"type":"Point","coordinates":[2.0,1.0]})");
    EXPECT_EQ(jsonText(*copied), R"({"name":"feature 1 of the arena","count":1})");
    // With the last feature pointers gone, the copied map must still hold its values; it is then
    // changed in place.
    features.clear();
    // Changing the copy is possible, and changes nothing else.
    copied->set(QStringLiteral("count"), 5.5);
    copied->set(QStringLiteral("extra"), true);
    EXPECT_EQ(jsonText(*copied), R"({"name":"feature 1 of the arena","count":5.5,"extra":true})");
}

TEST(MapFeatureArena, SerialsAreUniqueAmongAllFeaturesAndIdsCanBeGivenOnce)
{
    const std::shared_ptr<MapFeatureArena> first = MapFeatureArena::create(2);
    const std::shared_ptr<MapFeatureArena> second = MapFeatureArena::create(2);
    // Two arenas of two slots each, every feature given id 1.
    for (const auto& arena : {first, second}) {
        for (std::size_t slot = 0; slot < 2; ++slot)
            arena->emplace(slot, 1, MapGeometry::point(0, 0), MapAttributes());
    }
    // renumber changes only the id of slot 1 in the first arena; slot 0 keeps id 1.
    first->renumber(1, 42);
    std::set<std::uint64_t> serials;
    for (const auto& arena : {first, second}) {
        for (std::size_t slot = 0; slot < 2; ++slot)
            serials.insert(arena->feature(slot)->serial());
    }
    serials.insert(makeMapFeature(1, MapGeometry::point(0, 0), MapAttributes())->serial());
    // Four arena features plus one made by makeMapFeature give five distinct serials, across
    // arenas and outside them.
    EXPECT_EQ(serials.size(), 5u);
    EXPECT_EQ(first->feature(1)->id(), 42);
    EXPECT_EQ(first->feature(0)->id(), 1);
    // Reading a slot never filled, and filling slot 2 of a two-slot arena, both throw
    // std::logic_error.
    EXPECT_THROW(MapFeatureArena::create(1)->feature(0), std::logic_error);
    EXPECT_THROW(first->emplace(2, 1, MapGeometry::point(0, 0), MapAttributes()), std::logic_error);
}

TEST(MapFeatureArena, EveryFeatureKeepsItsOwnNamesHoweverOftenTheyChange)
{
    // How the name list of feature i is chosen, over arenas of several sizes: one list for all,
    // lists in runs, a few lists in turn, as many lists in turn as a chunk can tell apart and
    // more, a new list for each feature, and maps with more values than a chunk holds.
    struct Pattern {
        const char* what;
        std::size_t lists;
        std::function<std::size_t(std::size_t)> listOf;
        std::size_t values = 3;
    };
    const Pattern patterns[] = {
        {"one list", 1, [](std::size_t) { return 0; }},
        {"runs of 500", 40, [](std::size_t i) { return i / 500; }},
        {"three in turn", 3, [](std::size_t i) { return i % 3; }},
        {"seven in turn", 7, [](std::size_t i) { return i % 7; }},
        {"eight in turn", 8, [](std::size_t i) { return i % 8; }},
        {"a new list each", 20000, [](std::size_t i) { return i; }},
        {"many values", 2, [](std::size_t i) { return i % 2; }, 5000},
    };
    for (const Pattern& pattern : patterns) {
        for (const std::size_t capacity : {std::size_t(1), std::size_t(20), std::size_t(20000)}) {
            SCOPED_TRACE(std::string(pattern.what) + ", " + std::to_string(capacity) + " features");
            // Maps of 5000 values are only built for arenas of up to 20 features; larger arenas
            // use 3 values for that pattern.
            const std::size_t valueCount = capacity > 20 && pattern.values > 3 ? 3 : pattern.values;
            std::vector<MapAttributeNames> lists;
            // No more lists are made than there are features, and listOf(i) is taken modulo the
            // list count, so with capacity 1 every pattern uses one list.
            for (std::size_t l = 0; l < std::min(pattern.lists, capacity); ++l) {
                std::vector<QString> names;
                for (std::size_t k = 0; k < valueCount; ++k)
                    names.push_back(QStringLiteral("list %1 name %2").arg(l).arg(k));
                lists.emplace_back(std::move(names));
            }
            std::vector<MapFeaturePointer> features;
            {
                const std::shared_ptr<MapFeatureArena> arena = MapFeatureArena::create(capacity);
                for (std::size_t i = 0; i < capacity; ++i) {
                    // The values cycle through text, integer and double, so position k holds
                    // values[k % 3]. The last-value check relies on this: with 5000 values, k =
                    // 4999 gives 4999 % 3 = 1, the integer i.
                    const std::vector<MapAttributeValue> values = {
                        arena->text(std::to_string(i)), std::int64_t(i), double(i) / 4,
                    };
                    std::vector<MapAttributeValue> all(valueCount);
                    for (std::size_t k = 0; k < valueCount; ++k)
                        all[k] = values[k % values.size()];
                    arena->emplace(i, std::int64_t(i), MapGeometry::point(0, 0),
                                   arena->attributes(lists[pattern.listOf(i) % lists.size()], all));
                }
                // All features are taken before the arena's pointer leaves scope, so the checks
                // below run on the features alone.
                for (std::size_t i = 0; i < capacity; ++i)
                    features.push_back(arena->feature(i));
            }
            for (std::size_t i = 0; i < capacity; ++i) {
                const MapAttributes& attributes = features[i]->attributes();
                // The name list must be the very object the feature was given, not just an equal
                // one.
                ASSERT_TRUE(attributes.names().sharesWith(lists[pattern.listOf(i) % lists.size()])) << i;
                ASSERT_EQ(attributes.size(), valueCount);
                // The text made by arena->text from the decimal index reads back as that index as
                // a QString.
                ASSERT_EQ(attributes.value(0), MapAttributeValue(QString::number(i)));
                if (valueCount > 2) {
                    ASSERT_EQ(attributes.value(1), MapAttributeValue(std::int64_t(i)));
                    ASSERT_EQ(attributes.value(valueCount - 1), attributes.value((valueCount - 1) % 3));
                }
                // A copy of an arena-held map shares its name list and writes the same JSON.
                const MapAttributes copy = attributes;
                ASSERT_TRUE(copy.names().sharesWith(attributes.names()));
                ASSERT_EQ(jsonText(copy), jsonText(attributes));
            }
        }
    }
}

TEST(MapFeatureArena, TextsReadAsJsonStringReadsThemAndKeepThroughTheFeatures)
{
    // Texts of fifteen and sixteen bytes, multibyte UTF-8, text beyond Latin-1, sequences cut
    // short, an embedded NUL, a 3000-byte text and one text given twice. Each goes through text()
    // and becomes a feature's single value.
    const std::vector<std::string> texts = {
        "",
        "Point 1",
        "fifteen chars!!",
        "sixteen chars!!!",
        "Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln!",
        "\xEF\xBB\xBF"
        "mark",
        "short \xC4\x80",
        "broken \xC3",
        std::string("a\0b", 3),
        "a longer text of Latin-1: Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln",
        "a longer text beyond Latin-1: \xC4\x80\xE6\x9D\xB1",
        "a longer text broken at its end \xC3",
        std::string(3000, 'x'),
        "a longer text of Latin-1: Gr\xC3\xBC\xC3\x9F"
        "e aus K\xC3\xB6ln",
    };
    const MapAttributeNames names({QStringLiteral("text")});
    const std::shared_ptr<MapFeatureArena> arena = MapFeatureArena::create(texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const MapAttributeValue value = arena->text(texts[i]);
        // The single value is passed by its address and a count of 1.
        arena->emplace(i, std::int64_t(i), MapGeometry::point(0.0, 0.0), arena->attributes(names, {&value, 1}));
    }
    for (std::size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(i);
        // jsonString gives the expected reading of each byte string, so the arena's texts must
        // decode exactly as it does, broken bytes included.
        const QString expected = jsonString(texts[i]);
        const QString read = std::get<QString>(arena->feature(i)->attributes().value(0));
        EXPECT_EQ(read, expected);
        // Null and non-null are compared too, not only the characters, so an empty text must match
        // jsonString's on that as well.
        EXPECT_EQ(read.isNull(), expected.isNull());
    }
}

TEST(MapFeatureArena, ALongRunOfNamesAfterManyShortOnesKeepsItsValuesInChunks)
{
    // Seven short runs of keys fill the first chunk's name lists; the long run after them must
    // not leave every later feature with a map of its own. A new list for each feature still
    // gets maps of their own, rather than a chunk started for each.
    const auto namesOf = [](std::size_t list) {
        return MapAttributeNames({QStringLiteral("a%1").arg(list), QStringLiteral("b%1").arg(list)});
    };
    struct Case {
        const char* what;
        std::function<std::size_t(std::size_t)> listOf;
        std::size_t mostSeparate;
        std::size_t leastSeparate;
    };
    constexpr std::size_t kFeatures = 5000;
    // In the first case features 0 to 13 use lists 0 to 6 in pairs, and every later feature uses
    // list 7, allowing at most 8 separate maps. Alternating lists 7 and 8 afterwards allows up to
    // 16. With a new list for each feature, all but at most 10 of the 5000 features have a map of
    // their own.
    const Case cases[] = {
        {"seven short runs, then one long", [](std::size_t i) { return i < 14 ? i / 2 : 7; }, 8, 0},
        {"two lists in turn after the short runs", [](std::size_t i) { return i < 14 ? i / 2 : 7 + i % 2; }, 16, 0},
        {"a new list each", [](std::size_t i) { return i; }, kFeatures, kFeatures - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MapAttributeNames> lists;
        // One list per feature, so every listOf result is a valid index, though the first two
        // cases use at most nine lists.
        for (std::size_t l = 0; l < kFeatures; ++l)
            lists.push_back(namesOf(l));
        const std::shared_ptr<MapFeatureArena> arena = MapFeatureArena::create(kFeatures);
        for (std::size_t i = 0; i < kFeatures; ++i) {
            const std::vector<MapAttributeValue> values = {std::int64_t(i), double(i)};
            arena->emplace(i, std::int64_t(i), MapGeometry::point(0, 0),
                           arena->attributes(lists[c.listOf(i)], values));
        }
        // The bounds on separateMaps differ per case, as the table states.
        EXPECT_LE(arena->separateMaps(), c.mostSeparate);
        EXPECT_GE(arena->separateMaps(), c.leastSeparate);
        for (std::size_t i = 0; i < kFeatures; ++i) {
            const MapFeaturePointer feature = arena->feature(i);
            ASSERT_TRUE(feature->attributes().names().sharesWith(lists[c.listOf(i)])) << i;
            // value(1) is the double i, checked per feature so that a value read from the wrong
            // place shows up with its index.
            ASSERT_EQ(feature->attributes().value(1), MapAttributeValue(double(i))) << i;
        }
    }
}
