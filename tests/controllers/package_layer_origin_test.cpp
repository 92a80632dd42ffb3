// Reading a shown layer's full data again from the package it was opened from.
#include "controllers/package_layer_origin.h"

#include "core/date_time.h"
#include "services/kvx_package_service.h"
#include "support/map_layer_support.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

// Builds a line layer holding the given number of identical features, numbered from 1. The id is
// set after layerOf so that each layer in a package can be told apart.
MapLayerSource lineLayer(const char* id, int features)
{
    std::vector<MapFeaturePointer> list;
    for (int i = 0; i < features; ++i)
        list.push_back(featureFromJson(i + 1, R"({"type":"LineString","coordinates":[[1,2],[3,4],[3.5,4.5]]})"));
    MapLayerSource layer = layerOf(QStringLiteral("LineString"), std::move(list), {1, 2, 3.5, 4.5});
    layer.id = QString::fromLatin1(id);
    return layer;
}

// Writes through the real package service with a fixed package name and the current time, and
// returns the path the service reports.
QString writePackage(const QString& path, std::vector<MapLayerSource> layers)
{
    return KvxPackageService().writePackage(layers, path, QStringLiteral("p"), DateTime::nowUtc());
}

} // namespace

TEST(PackageLayerOrigin, ReadsTheLayerAgainInFullAndRefusesAnotherOneInItsPlace)
{
    QTemporaryDir dir;
    const QString path =
        writePackage(dir.filePath(QStringLiteral("a.kvx")), {lineLayer("roads", 2), lineLayer("rivers", 3)});
    const std::vector<MapLayerSource> opened = KvxPackageService().readPackage(path);
    // The origin keeps the path, the index and what the opened layer held, and readInFull reads
    // the file again from disk.
    const PackageLayerOrigin origin = PackageLayerOrigin::of(path, 1, opened[1]);
    EXPECT_EQ(origin.layerId, QStringLiteral("rivers"));
    EXPECT_EQ(origin.featureCount, 3);
    const MapLayerSource full = origin.readInFull(QStringLiteral("Rivers"));
    EXPECT_EQ(full.id, QStringLiteral("rivers"));
    EXPECT_EQ(full.features.size(), 3u);

    const struct {
        std::vector<MapLayerSource> replacement;
    } cases[] = {
        {{lineLayer("rivers", 3), lineLayer("roads", 2)}}, // reordered: another id in its place
        {{lineLayer("roads", 2), lineLayer("rivers", 4)}}, // same id, other features
    };
    // Each replacement overwrites the same file. A different id at index 1, or the right id with a
    // different feature count, both count as a mismatch.
    for (const auto& c : cases) {
        writePackage(path, c.replacement);
        EXPECT_THROW(origin.readInFull(QStringLiteral("Rivers")), LayerOriginMismatchError);
    }
    // With only one layer, index 1 no longer exists, which gives a format error instead of a
    // mismatch.
    writePackage(path, {lineLayer("roads", 2)});
    EXPECT_THROW(origin.readInFull(QStringLiteral("Rivers")), KvxFormatError);
}
