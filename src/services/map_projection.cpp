#include "services/map_projection.h"

#include "core/number_format.h"
#include "core/text_util.h"
#include "models/map_compiler_models.h"

#include <cmath>
#include <numbers>
#include <string_view>

namespace formloom {

namespace {

// The coordinate-system texts are matched by hand-written scanners in place of regular
// expressions: nothing to compile or keep, one pass per text. They follow the matching
// rules of a case-insensitive Unicode regular expression: \s is ASCII white space, \d an
// ASCII digit, counts are in code points, and the letters s and k also match their
// other Unicode case partners ſ and K.
class TextScanner {
public:
    explicit TextScanner(QStringView text) : t_(text) {}

    qsizetype size() const { return t_.size(); }
    char16_t at(qsizetype i) const { return i < t_.size() ? t_[i].unicode() : 0; }

    static bool isSpace(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool isDigit(char16_t c) { return c >= '0' && c <= '9'; }

    // Whether `c` equals the ASCII character `wanted` regardless of case.
    static bool sameLetter(char16_t c, char16_t wanted)
    {
        if (c == wanted)
            return true;
        const char16_t lower = (wanted >= 'A' && wanted <= 'Z') ? char16_t(wanted + 32) : wanted;
        if (lower < 'a' || lower > 'z')
            return false;
        if (c == lower || c == char16_t(lower - 32))
            return true;
        return (lower == 's' && c == 0x017F) || (lower == 'k' && c == 0x212A);
    }

    // The index just past `word` when it stands at `i` (regardless of case), else -1.
    qsizetype word(qsizetype i, QStringView word) const
    {
        if (i < 0 || i + word.size() > t_.size())
            return -1;
        for (qsizetype k = 0; k < word.size(); ++k) {
            if (!sameLetter(t_[i + k].unicode(), word[k].unicode()))
                return -1;
        }
        return i + word.size();
    }
    // The index just past the character `c` at `i`, else -1.
    qsizetype character(qsizetype i, char16_t c) const { return (i >= 0 && at(i) == c) ? i + 1 : -1; }

    qsizetype skipSpaces(qsizetype i) const
    {
        if (i < 0)
            return -1;
        while (i < t_.size() && isSpace(t_[i].unicode()))
            ++i;
        return i;
    }

    // The index of the next code point after the one at `i`.
    qsizetype nextCodePoint(qsizetype i) const
    {
        if (QChar::isHighSurrogate(t_[i].unicode()) && i + 1 < t_.size() && QChar::isLowSurrogate(t_[i + 1].unicode()))
            return i + 2;
        return i + 1;
    }

    // The first digit at or after `from`, reached over at most `limit` code points that are
    // not digits; -1 when there is none within reach. Positions passed are reported to `visit`.
    template <typename Visit>
    qsizetype digitWithin(qsizetype from, int limit, Visit&& visit) const
    {
        qsizetype i = from;
        for (int passed = 0;; ++passed) {
            if (i >= t_.size())
                return -1;
            if (isDigit(t_[i].unicode()))
                return i;
            if (passed == limit)
                return -1;
            visit(i, passed);
            i = nextCodePoint(i);
        }
    }

private:
    QStringView t_;
};

std::optional<UtmDefinition> zoneDefinition(int zone, bool north)
{
    if (zone < 1 || zone > 60)
        return std::nullopt;
    return UtmDefinition{zone, north};
}

// At a digit run: one or two digits, optional white space and N or S. The zone number
// and hemisphere, or nothing when the run does not read so.
struct ZoneWords {
    int zone;
    bool north;
};
std::optional<ZoneWords> zoneDigitsAt(const TextScanner& s, qsizetype digit)
{
    int zone = 0;
    qsizetype i = digit;
    while (i < s.size() && TextScanner::isDigit(s.at(i))) {
        if (i - digit == 2)
            return std::nullopt;
        zone = zone * 10 + (s.at(i) - '0');
        ++i;
    }
    i = s.skipSpaces(i);
    if (i >= s.size())
        return std::nullopt;
    const char16_t letter = s.at(i);
    if (TextScanner::sameLetter(letter, 'n'))
        return ZoneWords{zone, true};
    if (TextScanner::sameLetter(letter, 's'))
        return ZoneWords{zone, false};
    return std::nullopt;
}

// AUTHORITY["EPSG","326xx"] or EPSG:326xx (any run of colons and white space).
std::optional<UtmDefinition> zoneFromEpsgCode(const TextScanner& s)
{
    static constexpr char16_t kAuthority[] = u"authority";
    static constexpr char16_t kEpsg[] = u"epsg";
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype j = s.word(i, QStringView(kAuthority));
        if (j >= 0) {
            j = s.character(s.skipSpaces(s.character(s.skipSpaces(j), '[')), '"');
            j = s.character(s.word(j, QStringView(kEpsg)), '"');
            j = s.character(s.skipSpaces(s.character(s.skipSpaces(j), ',')), '"');
        } else {
            j = s.word(i, QStringView(kEpsg));
            if (j < 0)
                continue;
            const qsizetype start = j;
            while (j < s.size() && (s.at(j) == ':' || TextScanner::isSpace(s.at(j))))
                ++j;
            if (j == start)
                continue;
        }
        if (j < 0 || j + 5 > s.size())
            continue;
        if (s.at(j) != '3' || s.at(j + 1) != '2' || (s.at(j + 2) != '6' && s.at(j + 2) != '7') ||
            !TextScanner::isDigit(s.at(j + 3)) || !TextScanner::isDigit(s.at(j + 4)))
            continue;
        const int zone = (s.at(j + 3) - '0') * 10 + (s.at(j + 4) - '0');
        return zoneDefinition(zone, s.at(j + 2) == '6');
    }
    return std::nullopt;
}

// "UTM", up to 20 non-digits, "ZONE", up to 8 non-digits, then the zone digits and letter.
std::optional<UtmDefinition> zoneFromZoneWords(const TextScanner& s)
{
    static constexpr char16_t kUtm[] = u"utm";
    static constexpr char16_t kZone[] = u"zone";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype afterUtm = s.word(i, QStringView(kUtm));
        if (afterUtm < 0)
            continue;
        // The zone digits are the first digits after "UTM"; "ZONE" must start within 20
        // code points of it and end within 8 code points of those digits. The last "ZONE"
        // in reach ends nearest to the digits.
        qsizetype lastZoneEnd = -1;
        const qsizetype digit = s.digitWithin(afterUtm, 20 + 4 + 8, [&](qsizetype at, int passed) {
            if (passed <= 20 && s.word(at, QStringView(kZone)) >= 0)
                lastZoneEnd = at + 4;
        });
        if (digit < 0 || lastZoneEnd < 0)
            continue;
        int between = 0;
        for (qsizetype k = lastZoneEnd; k < digit && between <= 8; k = s.nextCodePoint(k))
            ++between;
        if (between > 8)
            continue;
        if (const std::optional<ZoneWords> words = zoneDigitsAt(s, digit))
            return zoneDefinition(words->zone, words->north);
    }
    return std::nullopt;
}

// "UTM", up to 20 non-digits, then the zone digits and letter.
std::optional<UtmDefinition> zoneFromShortName(const TextScanner& s)
{
    static constexpr char16_t kUtm[] = u"utm";
    for (qsizetype i = 0; i < s.size(); ++i) {
        const qsizetype afterUtm = s.word(i, QStringView(kUtm));
        if (afterUtm < 0)
            continue;
        const qsizetype digit = s.digitWithin(afterUtm, 20, [](qsizetype, int) {});
        if (digit < 0)
            continue;
        if (const std::optional<ZoneWords> words = zoneDigitsAt(s, digit))
            return zoneDefinition(words->zone, words->north);
    }
    return std::nullopt;
}

} // namespace

ProjectedPoint webMercator(double longitude, double latitude)
{
    constexpr double kLimit = 85.05112878;
    if (latitude > kLimit)
        latitude = kLimit;
    else if (latitude < -kLimit)
        latitude = -kLimit;
    constexpr double pi = std::numbers::pi;
    const double y = std::log(std::tan(latitude * pi / 180.0 / 2.0 + pi / 4.0)) / (2.0 * pi) + 0.5;
    return ProjectedPoint{(longitude + 180.0) / 360.0, y};
}

bool extentLooksGeographic(std::span<const double> extent)
{
    if (extent.size() < 4)
        return false;
    const double minX = extent[0], minY = extent[1], maxX = extent[2], maxY = extent[3];
    return minX >= -180.0 && maxX <= 180.0 && minY >= -90.0 && maxY <= 90.0 && minX < maxX && minY < maxY;
}

std::optional<double> wktParameter(QStringView wkt, QStringView name)
{
    static constexpr char16_t kParameter[] = u"parameter";
    const TextScanner s(wkt);
    for (qsizetype i = 0; i < s.size(); ++i) {
        qsizetype j = s.word(i, QStringView(kParameter));
        if (j < 0)
            continue;
        j = s.character(s.skipSpaces(s.character(s.skipSpaces(j), '[')), '"');
        j = s.character(s.word(j, name), '"');
        j = s.skipSpaces(s.character(s.skipSpaces(j), ','));
        if (j < 0 || j >= s.size())
            continue;
        const qsizetype start = j;
        auto numberChar = [&](qsizetype k) {
            return k < s.size() && (TextScanner::isDigit(s.at(k)) || s.at(k) == '.');
        };
        if (s.at(j) == '-' && numberChar(j + 1))
            ++j;
        if (!numberChar(j))
            continue;
        while (numberChar(j))
            ++j;
        return parseDecimal(wkt.sliced(start, j - start));
    }
    return std::nullopt;
}

std::optional<UtmDefinition> utmDefinitionFromParameters(QStringView wkt)
{
    const QString upper = wkt.toString().toUpper();
    if (!upper.contains(QLatin1StringView("TRANSVERSE_MERCATOR")) &&
        !upper.contains(QLatin1StringView("TRANSVERSE MERCATOR")))
        return std::nullopt;
    std::optional<double> centralMeridian = wktParameter(wkt, u"central_meridian");
    if (!centralMeridian)
        centralMeridian = wktParameter(wkt, u"longitude_of_origin");
    if (!centralMeridian)
        return std::nullopt;
    // National grids on Transverse Mercator use other scale factors (0.9999, 1.0); only
    // UTM's own 0.9996 counts.
    const std::optional<double> scale = wktParameter(wkt, u"scale_factor");
    if (scale && !(std::fabs(*scale - 0.9996) <= 0.00005))
        return std::nullopt;
    double zone = std::round((*centralMeridian + 183.0) / 6.0);
    zone = zone < 1.0 ? 1.0 : (zone > 60.0 ? 60.0 : zone);
    const double falseNorthing = wktParameter(wkt, u"false_northing").value_or(0.0);
    return UtmDefinition{static_cast<int>(zone), falseNorthing < 1000000.0};
}

std::optional<UtmDefinition> utmDefinitionFromWkt(const std::optional<QString>& wkt)
{
    if (!wkt || trimWhiteSpace(*wkt).isEmpty())
        return std::nullopt;
    if (const auto byCode = zoneFromEpsgCode(TextScanner(*wkt)))
        return byCode;
    QString spaced = *wkt;
    spaced.replace(QLatin1Char('_'), QLatin1Char(' '));
    const TextScanner words(spaced);
    if (const auto byWords = zoneFromZoneWords(words))
        return byWords;
    if (wkt->toUpper().contains(QLatin1StringView("WGS"))) {
        if (const auto byName = zoneFromShortName(words))
            return byName;
    }
    return utmDefinitionFromParameters(*wkt);
}

GeoPosition utmToWgs84(UtmDefinition utm, double easting, double northing)
{
    // WGS 84 and the UTM constants.
    constexpr double a = 6378137.0;
    constexpr double e2 = 0.006694379990141316;
    constexpr double ep2 = 0.006739496742276433;
    constexpr double e1 = 0.0016792203863836958;
    constexpr double aOneMinusE2 = 6335439.3272928195;
    constexpr double k0 = 0.9996;
    constexpr double falseEasting = 500000.0;
    constexpr double pi = std::numbers::pi;

    const double falseNorthing = utm.north ? 0.0 : 10000000.0;
    const double m = (northing - falseNorthing) / k0;
    const double mu = m / (a * (1.0 - e2 / 4.0 - 3.0 * e2 * e2 / 64.0 - 5.0 * e2 * e2 * e2 / 256.0));
    const double e1p2 = e1 * e1, e1p3 = e1p2 * e1, e1p4 = e1p3 * e1;
    const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1p3 / 32.0) * std::sin(2.0 * mu) +
                        (21.0 * e1p2 / 16.0 - 55.0 * e1p4 / 32.0) * std::sin(4.0 * mu) +
                        (151.0 * e1p3 / 96.0) * std::sin(6.0 * mu) + (1097.0 * e1p4 / 512.0) * std::sin(8.0 * mu);

    const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
    const double w = 1.0 - e2 * s * s;
    const double n1 = a / std::sqrt(w);
    const double t1 = t * t;
    const double c1 = ep2 * c * c;
    const double r1 = aOneMinusE2 / std::pow(w, 1.5);
    const double d = (easting - falseEasting) / (n1 * k0);
    const double d2 = d * d, d3 = d2 * d, d4 = d3 * d, d5 = d4 * d, d6 = d5 * d;

    const double latitude =
        phi1 -
        (n1 * t / r1) * (d2 / 2.0 - (5.0 + 3.0 * t1 + 10.0 * c1 - 4.0 * c1 * c1 - 9.0 * ep2) * d4 / 24.0 +
                         (61.0 + 90.0 * t1 + 298.0 * c1 + 45.0 * t1 * t1 - 252.0 * ep2 - 3.0 * c1 * c1) * d6 / 720.0);
    const double longitude = (d - (1.0 + 2.0 * t1 + c1) * d3 / 6.0 +
                              (5.0 - 2.0 * c1 + 28.0 * t1 - 3.0 * c1 * c1 + 8.0 * ep2 + 24.0 * t1 * t1) * d5 / 120.0) /
                             c;
    const double centralMeridian = (utm.zone - 1) * 6.0 - 180.0 + 3.0;
    return GeoPosition{centralMeridian + longitude * 180.0 / pi, latitude * 180.0 / pi};
}

CoordinateConverter coordinateConverter(const MapLayerSource& layer)
{
    return layerCoordinateConverter(layer).value_or(CoordinateConverter::identity());
}

std::optional<CoordinateConverter> layerCoordinateConverter(const MapLayerSource& layer)
{
    if (extentLooksGeographic(layer.extent))
        return CoordinateConverter::identity();
    if (const std::optional<UtmDefinition> utm = utmDefinitionFromWkt(layer.crsWkt))
        return CoordinateConverter::utm(*utm);
    return std::nullopt;
}

} // namespace formloom
