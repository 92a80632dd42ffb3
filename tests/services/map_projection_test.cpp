/*
 * Tests the map projection helpers: Web Mercator normalisation, the check for geographic extents,
 * UTM zone detection from coordinate-system texts, inverse UTM, and the converters built for a
 * layer. Zone detection is checked three ways: against a fixed table, against fixture texts read
 * from disk, and against RegexDetector, a regular-expression version that scores ten thousand
 * seeded random texts. Inverse UTM is measured in metres on the ground with groundDistance,
 * against a reference CSV and, when cs2cs is installed, against its live output. The tests share
 * only the helpers in the anonymous namespace and need no call order.
 */
#include "services/map_projection.h"

#include "core/text_util.h"
#include "models/map_compiler_models.h"
#include "support/test_support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <random>

using namespace formloom;

namespace {

// Used in the extent cases to show that a NaN coordinate makes an extent non-geographic.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Metres on the ground between two longitude/latitude positions, for small differences.
double groundDistance(GeoPosition a, GeoPosition b)
{
    // Metres per degree of arc on a sphere of radius 6378137 m; east-west degrees are scaled by
    // the cosine of the latitude, a flat approximation that holds only over short distances.
    constexpr double kMetresPerDegree = 6378137.0 * std::numbers::pi / 180.0;
    // Wraps the longitude gap the short way round: for 179 and -179 the raw gap is 358, and
    // min(358, 2) gives 2 degrees.
    double dLon = std::fmod(std::fabs(a.longitude - b.longitude), 360.0);
    dLon = std::min(dLon, 360.0 - dLon);
    const double east = dLon * kMetresPerDegree * std::cos(a.latitude * std::numbers::pi / 180.0);
    const double north = (a.latitude - b.latitude) * kMetresPerDegree;
    return std::hypot(east, north);
}

// Builds a layer in which only the extent and the coordinate-system text vary, so the converter
// tests depend on nothing else.
MapLayerSource layerWith(std::vector<double> extent, std::optional<QString> wkt)
{
    return MapLayerSource(QStringLiteral("l"), QStringLiteral("L"), QString(), QStringLiteral("point"), {}, {},
                          std::move(extent), std::move(wkt));
}

// Zone detection written with regular expressions, to check the hand-written scanners against.
class RegexDetector {
public:
    // Follows the same order of tries as the code under test: EPSG code, then "UTM ... zone", then
    // the short "UTM 33N" form only when "WGS" appears, then Transverse Mercator parameters; the
    // first form that gives a zone wins.
    std::optional<UtmDefinition> detect(const QString& text) const
    {
        // Blank or whitespace-only text names no zone.
        if (trimWhiteSpace(text).isEmpty())
            return std::nullopt;
        // A code outside both ranges, such as 32600 or 32661, does not end the search; the later
        // forms may still find a zone, as the case "AUTHORITY["EPSG","32600"] UTM zone 12N"
        // expects 12N.
        if (const QRegularExpressionMatch m = epsg_.match(text); m.hasMatch()) {
            const int code = m.captured(1).toInt();
            if (code >= 32601 && code <= 32660)
                return UtmDefinition{code - 32600, true};
            if (code >= 32701 && code <= 32760)
                return UtmDefinition{code - 32700, false};
        }
        // Underscores become spaces so names like "WGS_1984_UTM_Zone_36S" meet the word patterns;
        // the EPSG pattern above still sees the original text.
        QString spaced = text;
        spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
        if (const auto zone = zoneOf(words_.match(spaced)))
            return zone;
        // Without "WGS", "UTM 33N" gives no zone, while "WGS 84 UTM 33N" gives 33N.
        if (text.toUpper().contains(QLatin1String("WGS"))) {
            if (const auto zone = zoneOf(shortName_.match(spaced)))
                return zone;
        }
        const QString upper = text.toUpper();
        if (!upper.contains(QLatin1String("TRANSVERSE_MERCATOR")) &&
            !upper.contains(QLatin1String("TRANSVERSE MERCATOR")))
            return std::nullopt;
        std::optional<double> meridian = parameter(text, QStringLiteral("central_meridian"));
        if (!meridian)
            meridian = parameter(text, QStringLiteral("longitude_of_origin"));
        if (!meridian)
            return std::nullopt;
        // A scale factor present but more than 0.00005 from 0.9996 is not UTM: 0.9999 differs by
        // 0.0003 and gives no zone. A missing scale factor is accepted.
        if (const auto scale = parameter(text, QStringLiteral("scale_factor"));
            scale && std::fabs(*scale - 0.9996) > 0.00005)
            return std::nullopt;
        // Zone from the central meridian, rounded and clamped to 1..60: 33 gives (33 + 183) / 6 =
        // 36; 31.5 gives 35.75, rounded to 36; -183.5 gives about -0.08, rounded to 0 and clamped
        // to 1.
        const int zone = static_cast<int>(std::clamp(std::round((*meridian + 183.0) / 6.0), 1.0, 60.0));
        // A false northing of one million or more means south: 10000000 gives 36S for meridian 33,
        // and a missing one counts as 0, so north.
        return UtmDefinition{zone, parameter(text, QStringLiteral("false_northing")).value_or(0.0) < 1000000.0};
    }

    std::optional<double> parameter(const QString& text, const QString& name) const
    {
        // Patterns are compiled once per parameter name and kept in the mutable cache, which lets
        // this const method be called across the thousands of random texts.
        auto pattern = parameters_.find(name);
        if (pattern == parameters_.end()) {
            pattern = parameters_
                          .emplace(name, QRegularExpression(QStringLiteral(R"(PARAMETER\s*\[\s*"%1"\s*,\s*(-?[\d.]+))")
                                                                .arg(QRegularExpression::escape(name)),
                                                            kCaseless))
                          .first;
        }
        const QRegularExpressionMatch m = pattern->second.match(text);
        if (!m.hasMatch())
            return std::nullopt;
        bool ok = false;
        const double value = m.captured(1).toDouble(&ok);
        // toDouble also reads "5." and ".5", as the program's decimal reader does.
        return ok ? std::optional<double>(value) : std::nullopt;
    }

private:
    // A one- or two-digit zone outside 1..60 gives no zone, and any letter other than N or n means
    // south.
    static std::optional<UtmDefinition> zoneOf(const QRegularExpressionMatch& m)
    {
        if (!m.hasMatch())
            return std::nullopt;
        const int zone = m.captured(1).toInt();
        if (zone < 1 || zone > 60)
            return std::nullopt;
        return UtmDefinition{zone, m.captured(2).toUpper() == QLatin1String("N")};
    }

    static constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;
    // Matches either AUTHORITY["EPSG","...] with any spacing or EPSG followed by colons or
    // whitespace, as in "epsg :: 32601", and captures only five-digit codes starting 326 or 327.
    QRegularExpression epsg_{QStringLiteral(R"((?:AUTHORITY\s*\[\s*"EPSG"\s*,\s*"|EPSG[:\s]+)(32[67]\d{2}))"),
                             kCaseless};
    // At most 20 non-digits may lie between UTM and ZONE: ", a projection of the " is 22
    // characters and so fails, while " of this " passes.
    QRegularExpression words_{QStringLiteral(R"(UTM[^0-9]{0,20}ZONE[^0-9]{0,8}(\d{1,2})\s*([NS]))"), kCaseless};
    QRegularExpression shortName_{QStringLiteral(R"(UTM[^0-9]{0,20}(\d{1,2})\s*([NS]))"), kCaseless};
    mutable std::map<QString, QRegularExpression> parameters_;
};

// Turns a result into a string such as "36N" or "none", so a failed expectation prints both sides
// readably.
std::string describe(const std::optional<UtmDefinition>& utm)
{
    return utm ? std::to_string(utm->zone) + (utm->north ? "N" : "S") : "none";
}

} // namespace

// Expected values show x = (lon + 180) / 360 with no wrapping (200 gives 380/360), and latitude
// clamped so that -90 gives 0 and about 85.0511 gives 1, with y growing northwards.
TEST(MapProjection, WebMercatorNormalisesAndClampsLatitude)
{
    const struct {
        double lon, lat, x, y;
    } cases[] = {
        {0, 0, 0.5, 0.5},
        {-180, -90, 0.0, 0.0},
        {180, 85.05112878, 1.0, 1.0},
        {200, 0, 380.0 / 360.0, 0.5},
        {90, 45, 0.75, 0.640274963084795},
    };
    for (const auto& c : cases) {
        const ProjectedPoint p = webMercator(c.lon, c.lat);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.lon << "," << c.lat;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.lon << "," << c.lat;
    }
}

// Per the cases, an extent is geographic only with at least four finite values within longitude
// and latitude range and non-zero width and height; values after the fourth are ignored.
TEST(MapProjection, GeographicExtentTest)
{
    const struct {
        std::vector<double> extent;
        bool geographic;
    } cases[] = {
        {{-180, -90, 180, 90}, true},     {{10, 10, 10, 20}, false}, {{10, 0, 10, 5}, false},
        {{0, 0, 500000, 4000000}, false}, {{-181, 0, 0, 1}, false},  {{0, 0, 1}, false},
        {{0, kNaN, 1, 1}, false},         {{0, 0, 1, 1, 99}, true},  {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(extentLooksGeographic(c.extent), c.geographic) << ::testing::PrintToString(c.extent);
}

TEST(MapProjection, UtmZoneFromTexts)
{
    const struct {
        const char* text;
        const char* zone;
    } cases[] = {
        {R"(PROJCS["x",AUTHORITY["EPSG","32636"]])", "36N"},
        {R"(AUTHORITY [ "epsg" , "32760"])", "60S"},
        {"EPSG:32737", "37S"},
        {"epsg :: 32601", "1N"},
        {R"(AUTHORITY["EPSG","32600"] UTM zone 12N)", "12N"},
        {"EPSG:32661", "none"},
        {"PROJCS[\"WGS_1984_UTM_Zone_36S\"]", "36S"},
        {"utm ZONE 7 n", "7N"},
        {"UTM 33N", "none"},
        {"WGS 84 UTM 33N", "33N"},
        {"WGS 84 / UTM zone 61N", "none"},
        {"UTM zone 123N", "none"},
        {"UTM, a projection of the zone 36N", "none"},
        {"UTM of this zone  36N", "36N"},
        {"Transverse_Mercator PARAMETER[\"central_meridian\",33],PARAMETER[\"false_northing\",10000000]", "36S"},
        {"Transverse Mercator PARAMETER[\"central_meridian\",33],PARAMETER[\"scale_factor\",0.9999]", "none"},
        {"TRANSVERSE_MERCATOR PARAMETER[\"Central_Meridian\",31.5]", "36N"},
        {"TRANSVERSE_MERCATOR PARAMETER[\"longitude_of_origin\",-183.5]", "1N"},
        {"TRANSVERSE_MERCATOR PARAMETER[\"central_meridian\",1.2.3]", "none"},
        {"PARAMETER[\"central_meridian\",33]", "none"},
        {"   \n", "none"},
        {"", "none"},
    };
    // The null text case is checked apart because the table holds only C strings.
    for (const auto& c : cases)
        EXPECT_EQ(describe(utmDefinitionFromWkt(QString::fromUtf8(c.text))), c.zone) << c.text;
    EXPECT_EQ(describe(utmDefinitionFromWkt(std::nullopt)), "none");
}

TEST(MapProjection, UtmZoneFromRealCoordinateSystemTexts)
{
    // Texts printed by PROJ's projinfo in WKT1 (GDAL and ESRI) and WKT2 forms.
    const QDir dir(test::fixturePath(QStringLiteral("wkt")));
    const QStringList files = dir.entryList({QStringLiteral("*.wkt")}, QDir::Files);
    // Guards against an empty or wrongly located fixture folder, in which the loop below would
    // pass by checking nothing.
    ASSERT_GE(files.size(), 30);
    for (const QString& file : files) {
        // The expected code is read from the file name, from its fifth character up to the first
        // underscore; zone comes from the last two digits, so code 32636 expects 36N and 32737
        // expects 37S.
        const int code = file.mid(4, file.indexOf(QLatin1Char('_')) - 4).toInt();
        std::string expected = "none";
        if (code / 100 == 326)
            expected = std::to_string(code % 100) + "N";
        else if (code / 100 == 327)
            expected = std::to_string(code % 100) + "S";
        else if (code == 3006)
            expected = "33N"; // SWEREF99 TM: Transverse Mercator with UTM's parameters
        const QString text = QString::fromUtf8(test::readFile(dir.filePath(file)));
        EXPECT_EQ(describe(utmDefinitionFromWkt(text)), expected) << file.toStdString();
    }
}

// Fuzzes the hand-written scanners against RegexDetector, comparing both the zone and the raw
// parameter values for each random text.
TEST(MapProjection, ScannersMatchTheRegularExpressions)
{
    const RegexDetector reference;
    const char* const tokens[] = {"UTM",
                                  "utm",
                                  "Utm",
                                  "ZONE",
                                  "zone",
                                  "zONe",
                                  " ",
                                  "  ",
                                  "\t",
                                  "\n",
                                  "_",
                                  "-",
                                  ".",
                                  ",",
                                  ":",
                                  "::",
                                  "[",
                                  "]",
                                  "\"",
                                  "'",
                                  "3",
                                  "6",
                                  "0",
                                  "1",
                                  "7",
                                  "2",
                                  "9",
                                  "36",
                                  "61",
                                  "326",
                                  "327",
                                  "32636",
                                  "32700",
                                  "32761",
                                  "N",
                                  "n",
                                  "S",
                                  "s",
                                  "\u017F",
                                  "\u212A",
                                  "x",
                                  "WGS",
                                  "EPSG",
                                  "epsg",
                                  "AUTHORITY",
                                  "PARAMETER",
                                  "\"central_meridian\"",
                                  "\"longitude_of_origin\"",
                                  "\"scale_factor\"",
                                  "\"false_northing\"",
                                  "TRANSVERSE_MERCATOR",
                                  "Transverse Mercator",
                                  "0.9996",
                                  "0.9999",
                                  "1.2.3",
                                  "10000000",
                                  "\U0001F600",
                                  "\u00E9",
                                  "\u0663",
                                  "AUTHORITY[\"EPSG\",\"",
                                  "PARAMETER[\"central_meridian\",",
                                  "UTM zone ",
                                  "abcdefghijklmnopqrstu"};
    // Texts grown from phrases that name a zone, with random pieces put in at random places.
    const char* const seeds[] = {
        "UTM zone 36N",
        "WGS 84 / UTM 33S",
        "WGS_1984_UTM_Zone_7n",
        "EPSG:32636",
        "AUTHORITY[\"EPSG\",\"32737\"]",
        "TRANSVERSE_MERCATOR PARAMETER[\"central_meridian\",33] PARAMETER[\"scale_factor\",0.9996]"};
    // A fixed seed makes every run build the same texts, so a failure can be reproduced from the
    // printed text.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pickToken(0, std::size(tokens) - 1);
    std::uniform_int_distribution<std::size_t> pickSeed(0, std::size(seeds) - 1);
    std::uniform_int_distribution<int> insertions(0, 4);
    const QString names[] = {QStringLiteral("central_meridian"), QStringLiteral("scale_factor")};
    int detected = 0;
    for (int round = 0; round < 10000; ++round) {
        QString text = QString::fromUtf8(seeds[pickSeed(random)]);
        for (int n = insertions(random); n > 0; --n) {
            // Positions run from 0 to the length inclusive, so a token may also be appended.
            const auto at = std::uniform_int_distribution<qsizetype>(0, text.size())(random);
            // Inserting before a low surrogate would split a surrogate pair, such as the emoji
            // token, into invalid text; such insertions are skipped rather than moved.
            if (at < text.size() && text[at].isLowSurrogate())
                continue;
            text.insert(at, QString::fromUtf8(tokens[pickToken(random)]));
        }
        const auto expected = reference.detect(text);
        detected += expected.has_value();
        // ASSERT stops at the first disagreement so only one failing text is printed rather than
        // thousands.
        ASSERT_EQ(describe(utmDefinitionFromWkt(text)), describe(expected)) << text.toStdString();
        for (const QString& name : names) {
            const auto value = wktParameter(text, name);
            const auto expectedValue = reference.parameter(text, name);
            ASSERT_EQ(value.has_value(), expectedValue.has_value()) << text.toStdString();
            if (value) {
                // Exact equality is expected because both sides read the same captured digits.
                ASSERT_EQ(*value, *expectedValue) << text.toStdString();
            }
        }
    }
    // The random texts must reach every way of naming a zone often enough to mean something.
    EXPECT_GT(detected, 3000);
    // Bounds the share of texts with a zone: too few would mean the insertions nearly always break
    // detection, too many that they rarely reach the edge cases.
    EXPECT_LT(detected, 9500);
}

TEST(MapProjection, InverseUtmSpotValues)
{
    // Easting 500000 lies on the central meridian, which for zone 31 is 3 degrees; at the equator
    // the south hemisphere's northing is 10000000.
    const GeoPosition north = utmToWgs84({31, true}, 500000, 0);
    EXPECT_NEAR(north.longitude, 3.0, 1e-12);
    EXPECT_NEAR(north.latitude, 0.0, 1e-12);
    const GeoPosition south = utmToWgs84({31, false}, 500000, 10000000);
    EXPECT_NEAR(south.longitude, 3.0, 1e-12);
    EXPECT_NEAR(south.latitude, 0.0, 1e-12);
    // The longitude is not wrapped round.
    EXPECT_LT(utmToWgs84({1, true}, 166021.443, 0).longitude, -180.0);
}

TEST(MapProjection, InverseUtmWithinOneCentimetreOfReferenceValues)
{
    // Reference values computed with PROJ's cs2cs, across each zone's width, |lat| <= 60°.
    const QList<QByteArray> lines =
        test::readFile(test::fixturePath(QStringLiteral("utm/inverse_utm_reference.csv"))).split('\n');
    int checked = 0;
    double worst = 0.0;
    // Blank lines and lines starting with # are skipped; each remaining line holds zone,
    // hemisphere letter, easting, northing, longitude and latitude.
    for (const QByteArray& line : lines) {
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> f = line.split(',');
        ASSERT_EQ(f.size(), 6) << line.toStdString();
        // Any hemisphere field other than exactly "N" is read as south.
        const UtmDefinition utm{f[0].toInt(), f[1] == "N"};
        const GeoPosition actual = utmToWgs84(utm, f[2].toDouble(), f[3].toDouble());
        const double error = groundDistance(actual, {f[4].toDouble(), f[5].toDouble()});
        worst = std::max(worst, error);
        EXPECT_LE(error, 0.01) << line.toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 400);
    // Keeps the worst error in the test report, showing the margin left under the one-centimetre
    // limit.
    RecordProperty("worst_error_metres", std::to_string(worst));
}

TEST(MapProjection, InverseUtmAgreesWithCs2csWhenPresent)
{
    // The comparison runs only where cs2cs is on the path, and is skipped rather than failed
    // otherwise.
    const QString cs2cs = QStandardPaths::findExecutable(QStringLiteral("cs2cs"));
    if (cs2cs.isEmpty())
        GTEST_SKIP() << "cs2cs is not installed";
    std::mt19937 random(7);
    std::uniform_real_distribution<double> offset(-3.0, 3.0);
    std::uniform_real_distribution<double> latitude(0.0, 60.0);
    for (const UtmDefinition utm : {UtmDefinition{17, true}, UtmDefinition{44, false}}) {
        QByteArray input;
        std::vector<GeoPosition> points;
        // Central meridian of the zone: zone 17 gives 16 * 6 - 180 + 3 = -81, zone 44 gives 81;
        // points stay within 3 degrees of it, so inside the zone.
        const double meridian = (utm.zone - 1) * 6.0 - 180.0 + 3.0;
        for (int i = 0; i < 25; ++i) {
            const GeoPosition p{meridian + offset(random), (utm.north ? 1 : -1) * latitude(random)};
            points.push_back(p);
            // Written latitude first, the axis order cs2cs uses for EPSG:4326; the output lines
            // give easting then northing.
            input += QByteArray::number(p.latitude, 'f', 12) + ' ' + QByteArray::number(p.longitude, 'f', 12) + '\n';
        }
        QProcess process;
        const int code = (utm.north ? 32600 : 32700) + utm.zone;
        process.start(cs2cs, {QStringLiteral("-f"), QStringLiteral("%.6f"), QStringLiteral("EPSG:4326"),
                              QStringLiteral("EPSG:%1").arg(code)});
        ASSERT_TRUE(process.waitForStarted());
        process.write(input);
        process.closeWriteChannel();
        // Closing the write channel ends cs2cs's input so it can finish; the ten-second wait keeps
        // a hung process from stalling the test.
        ASSERT_TRUE(process.waitForFinished(10000));
        const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(points.size()));
        for (std::size_t i = 0; i < points.size(); ++i) {
            // simplified collapses runs of spaces and tabs so the split yields the easting and
            // northing as the first two fields.
            const QList<QByteArray> f = lines[static_cast<qsizetype>(i)].simplified().split(' ');
            const GeoPosition actual = utmToWgs84(utm, f[0].toDouble(), f[1].toDouble());
            EXPECT_LE(groundDistance(actual, points[i]), 0.01) << lines[static_cast<qsizetype>(i)].toStdString();
        }
    }
}

TEST(MapProjection, LayerConverters)
{
    const MapLayerSource geographic = layerWith({-10, -5, 10, 5}, QStringLiteral("PROJCS[\"WGS 84 / UTM zone 36N\"]"));
    const MapLayerSource utm = layerWith({400000, 0, 600000, 100000}, QStringLiteral("EPSG:32631"));
    const MapLayerSource local = layerWith({0, 0, 1000, 1000}, std::nullopt);

    // The extent decides before the text does: a geographic extent gives the identity even though
    // the text names a UTM zone.
    EXPECT_TRUE(coordinateConverter(geographic).isIdentity());
    EXPECT_TRUE(layerCoordinateConverter(geographic)->isIdentity());
    ASSERT_TRUE(layerCoordinateConverter(utm));
    EXPECT_EQ(layerCoordinateConverter(utm)->utmDefinition(), (UtmDefinition{31, true}));
    // With no coordinate-system text and a non-geographic extent, layerCoordinateConverter gives
    // nothing while coordinateConverter falls back to the identity.
    EXPECT_TRUE(coordinateConverter(local).isIdentity());
    EXPECT_FALSE(layerCoordinateConverter(local));

    // Zone 31's central meridian at the equator is longitude 3, latitude 0, so x = (3 + 180) / 360
    // and y = 0.5.
    const ProjectedPoint p = projectPointForBasemap(coordinateConverter(utm), 500000, 0);
    EXPECT_NEAR(p.x, 183.0 / 360.0, 1e-12);
    EXPECT_NEAR(p.y, 0.5, 1e-12);
    const GeoPosition same = coordinateConverter(local)(12.5, -3.0);
    EXPECT_EQ(same.longitude, 12.5);
    EXPECT_EQ(same.latitude, -3.0);
}
