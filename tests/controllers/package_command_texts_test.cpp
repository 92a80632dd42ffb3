/*
 * Tests for the text helpers behind the package commands: safe file names, coordinate system
 * labels, layer and package names taken from paths, unique layer names, the status line shown
 * after opening, and the layer information block. Most tests are tables of input and expected
 * output, run in a loop that tags any failure with its input. All the helpers are free functions,
 * so no test needs setup beyond building its input.
 */
#include "controllers/package_command_texts.h"

#include <gtest/gtest.h>

using namespace formloom;
using namespace formloom::package_command_texts;

// A run of unsafe characters becomes one underscore, so "<<x>>" gives "_x_". Surrounding spaces
// are trimmed, and a blank or empty name falls back to "field_data". Non-ASCII letters pass
// through unchanged.
TEST(PackageCommandTexts, SafeFileNamesJoinRunsOfUnsafeCharactersAndNeverComeOutEmpty)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b:c", "a_b_c"},
        {"<<x>>", "_x_"},
        {"   ", "field_data"},
        {"", "field_data"},
        {" Roads \\ 2024 ", "Roads _ 2024"},
        {"a|b?c*d\"e", "a_b_c_d_e"},
        {"Río Grande", "Río Grande"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// The rules are tried in order. Missing or blank text gives the unknown label. A UTM zone name,
// written with underscores or with spaces, gives the zone and its code. Any other WGS 84 PROJCS
// gives the generic projected label. A WGS 84 GEOGCS gives its code. Any other GEOGCS name is
// returned as written. Everything else, including lowercase "projcs", gives the fallback.
TEST(PackageCommandTexts, CoordinateSystemsAreNamedByTheFirstRuleThatMatches)
{
    const struct {
        std::optional<QString> in;
        const char* out;
    } cases[] = {
        {std::nullopt, "Unknown (.prj missing)"},
        {QStringLiteral(" \t"), "Unknown (.prj missing)"},
        {QStringLiteral("PROJCS[\"WGS_1984_UTM_Zone_37S\",GEOGCS[\"GCS_WGS_1984\"]]"),
         "WGS 84 / UTM zone 37S (EPSG:32737)"},
        {QStringLiteral("PROJCS[\"WGS 84 / UTM zone 36S\"]"), "WGS 84 / UTM zone 36S (EPSG:32736)"},
        {QStringLiteral("PROJCS[\"WGS_1984_Web\",GEOGCS[\"GCS_WGS_1984\"]]"), "WGS 84 projected CRS"},
        {QStringLiteral("GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\"]]"), "WGS 84 (EPSG:4326)"},
        {QStringLiteral("GEOGCS[\"GCS_North_American_1927\",DATUM[\"D_North_American_1927\"]]"),
         "GCS_North_American_1927"},
        // Letter case counts for the name rule, and an empty name gives the fallback.
        {QStringLiteral("projcs[\"NAD27\"]"), "Projection found in .prj"},
        {QStringLiteral("PROJCS[\"\"]"), "Projection found in .prj"},
        {QStringLiteral("LOCAL_CS[\"x\"]"), "Projection found in .prj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeCrs(c.in), QString::fromUtf8(c.out)) << c.in.value_or(QStringLiteral("<none>")).toStdString();
}

// Only one extension is removed, matched without regard to case, so "roads.kvx.kvx" keeps
// "roads.kvx". A path with no extension is kept whole, and backslash separators are split like
// slashes.
TEST(PackageCommandTexts, PackageAndLayerNamesComeFromThePath)
{
    EXPECT_EQ(layerBaseName(QStringLiteral("/maps/Roads.KVX")), QStringLiteral("Roads"));
    EXPECT_EQ(layerBaseName(QStringLiteral("/maps/roads.kvx.kvx")), QStringLiteral("roads.kvx"));
    EXPECT_EQ(layerBaseName(QStringLiteral("/maps/roads")), QStringLiteral("roads"));
    EXPECT_EQ(packageNameOf(QStringLiteral("C:\\maps\\Field.Kvx")), QStringLiteral("Field"));
    EXPECT_EQ(packageNameOf(QStringLiteral("/maps/a b.kvx")), QStringLiteral("a b"));
}

// "Roads 3" is taken but "Roads 2" is free, so Roads gets 2: the smallest free number wins, not
// the one after the highest. A blank name is treated as "Layer", which gives "Layer 3" here. "
// Roads" is not trimmed, so it does not collide with "Roads".
TEST(PackageCommandTexts, LayerNamesTakeTheSmallestFreeNumber)
{
    const QStringList taken = {QStringLiteral("Layer"), QStringLiteral("Layer 2"), QStringLiteral("Roads"),
                               QStringLiteral("Roads 3")};
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Rivers", "Rivers"}, {"Roads", "Roads 2"}, {"Layer", "Layer 3"}, {"  ", "Layer 3"}, {" Roads", " Roads"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(uniqueLayerName(QString::fromUtf8(c.in), taken), QString::fromUtf8(c.out)) << c.in;
    EXPECT_EQ(uniqueLayerName(QString(), {}), QStringLiteral("Layer"));
}

// Both nouns switch to singular when their count is 1.
TEST(PackageCommandTexts, TheOpenStatusCountsNewAndAllLayers)
{
    EXPECT_EQ(layersAddedStatus(2, 3), QStringLiteral("2 layers added · 3 total layers loaded."));
    EXPECT_EQ(layersAddedStatus(1, 1), QStringLiteral("1 layer added · 1 total layer loaded."));
}

// Extent values print with six decimals, so 2.0000004 shows as 2.000000. The nullopt CRS takes the
// unknown label.
TEST(PackageCommandTexts, LayerInformationHasItsSevenLines)
{
    MapLayerSource layer(QStringLiteral("roads"), QStringLiteral("Roads"), QStringLiteral("/maps/a.kvx"),
                         QStringLiteral("LineString"), {}, {QStringLiteral("A"), QStringLiteral("B")},
                         {30, -1.5, 31.25, 2.0000004}, std::nullopt);
    // The total count is set apart from the features list, which stays empty, so Features reads 12
    // while Preview features reads 0.
    layer.totalFeatureCount = 12;
    EXPECT_EQ(layerInformation(layer), QStringLiteral("Geometry: LineString\n"
                                                      "Features: 12\n"
                                                      "Preview features: 0\n"
                                                      "Fields: 2\n"
                                                      "CRS: Unknown (.prj missing)\n"
                                                      "Extent: 30.000000, -1.500000, 31.250000, 2.000000\n"
                                                      "Source: /maps/a.kvx"));
}
