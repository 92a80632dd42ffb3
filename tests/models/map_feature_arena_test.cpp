#include "models/map_feature_arena.h"

#include "support/map_geometry_support.h"

#include <gtest/gtest.h>

#include <set>

using namespace formloom;
using formloom::test::jsonText;

namespace {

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
        const std::shared_ptr<MapFeatureArena> arena = MapFeatureArena::create(3);
        for (std::size_t slot = 0; slot < 3; ++slot) {
            std::vector<MapAttributeValue> values = {QStringLiteral("feature %1").arg(slot), std::int64_t(slot)};
            arena->emplace(slot, std::int64_t(10 + slot), MapGeometry::point(double(slot), 1.0),
                           arena->attributes(twoNames(), values));
        }
        features = {arena->feature(0), arena->feature(2)};
        // A copy of a map whose values live in the arena has values of its own.
        copied.emplace(arena->feature(1)->attributes());
        EXPECT_THROW(arena->emplace(1, 1, MapGeometry::point(0, 0), MapAttributes()), std::logic_error);
    }
    EXPECT_EQ(features[0]->id(), 10);
    EXPECT_EQ(features[1]->id(), 12);
    EXPECT_EQ(jsonText(features[1]->attributes()), R"({"name":"feature 2","count":2})");
    EXPECT_EQ(jsonText(features[1]->geometry()), R"({"type":"Point","coordinates":[2.0,1.0]})");
    EXPECT_EQ(jsonText(*copied), R"({"name":"feature 1","count":1})");
    features.clear();
    // Changing the copy is possible, and changes nothing else.
    copied->set(QStringLiteral("count"), 5.5);
    copied->set(QStringLiteral("extra"), true);
    EXPECT_EQ(jsonText(*copied), R"({"name":"feature 1","count":5.5,"extra":true})");
}

TEST(MapFeatureArena, SerialsAreUniqueAmongAllFeaturesAndIdsCanBeGivenOnce)
{
    const std::shared_ptr<MapFeatureArena> first = MapFeatureArena::create(2);
    const std::shared_ptr<MapFeatureArena> second = MapFeatureArena::create(2);
    for (const auto& arena : {first, second}) {
        for (std::size_t slot = 0; slot < 2; ++slot)
            arena->emplace(slot, 1, MapGeometry::point(0, 0), MapAttributes());
    }
    first->renumber(1, 42);
    std::set<std::uint64_t> serials;
    for (const auto& arena : {first, second}) {
        for (std::size_t slot = 0; slot < 2; ++slot)
            serials.insert(arena->feature(slot)->serial());
    }
    serials.insert(makeMapFeature(1, MapGeometry::point(0, 0), MapAttributes())->serial());
    EXPECT_EQ(serials.size(), 5u);
    EXPECT_EQ(first->feature(1)->id(), 42);
    EXPECT_EQ(first->feature(0)->id(), 1);
    EXPECT_THROW(MapFeatureArena::create(1)->feature(0), std::logic_error);
    EXPECT_THROW(first->emplace(2, 1, MapGeometry::point(0, 0), MapAttributes()), std::logic_error);
}
