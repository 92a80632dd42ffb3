#pragma once
// Coordinate conversions for map layers: normalised Web Mercator, the geographic-extent
// test, UTM zones named by a coordinate-system text (WKT), inverse UTM on WGS 84, and the
// per-layer converters to longitude and latitude.
//
// Detection reads a layer's text once; the converter it yields is a small value that
// converts any number of points without looking at the text again.
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace formloom {

class MapLayerSource;

// A UTM zone (1 to 60) and hemisphere.
struct UtmDefinition {
    int zone = 0;
    bool north = true;

    bool operator==(const UtmDefinition&) const = default;
};

// A point in normalised Web Mercator: x from 0 at 180° W to 1 at 180° E, y from 0 at the
// southern to 1 at the northern latitude limit (growing northwards).
struct ProjectedPoint {
    double x = 0.0;
    double y = 0.0;
};

// Longitude and latitude in degrees.
struct GeoPosition {
    double longitude = 0.0;
    double latitude = 0.0;
};

// Longitude and latitude in degrees to normalised Web Mercator; the latitude is clamped
// to ±85.05112878°, the longitude is neither wrapped nor clamped.
ProjectedPoint webMercator(double longitude, double latitude);

// Whether [minX, minY, maxX, maxY] (at least four numbers) is a longitude/latitude
// rectangle of positive width and height; a NaN fails the test.
bool extentLooksGeographic(std::span<const double> extent);

// The UTM zone a coordinate-system text names, by EPSG code, by the words "UTM … zone",
// by a short WGS UTM name, or by Transverse Mercator parameters, tried in that order.
// Nothing for an absent or blank text or one that names no zone.
std::optional<UtmDefinition> utmDefinitionFromWkt(const std::optional<QString>& wkt);

// The zone of a Transverse Mercator text from its central meridian, scale factor and
// false northing; nothing when the text is not Transverse Mercator, has no central
// meridian, or its scale factor is not UTM's.
std::optional<UtmDefinition> utmDefinitionFromParameters(QStringView wkt);

// The number of the first PARAMETER["name", number] clause of the text (name compared
// regardless of case); nothing when there is none or its number does not read.
std::optional<double> wktParameter(QStringView wkt, QStringView name);

// Inverse UTM on WGS 84: easting and northing in metres to longitude and latitude in
// degrees (the longitude not normalised into [-180, 180]).
GeoPosition utmToWgs84(UtmDefinition utm, double easting, double northing);

// Converts a layer's points to longitude and latitude: unchanged, or by inverse UTM.
class CoordinateConverter {
public:
    // Takes the coordinates as longitude and latitude already.
    static CoordinateConverter identity() { return CoordinateConverter(std::nullopt); }
    // Inverts UTM in the given zone.
    static CoordinateConverter utm(UtmDefinition definition) { return CoordinateConverter(definition); }

    // The longitude and latitude of the layer point (x, y).
    GeoPosition operator()(double x, double y) const { return utm_ ? utmToWgs84(*utm_, x, y) : GeoPosition{x, y}; }

    bool isIdentity() const { return !utm_; }
    // Whether both convert alike (the same zone, or both the identity).
    bool operator==(const CoordinateConverter&) const = default;
    // The zone inverted, or nothing for the identity.
    const std::optional<UtmDefinition>& utmDefinition() const { return utm_; }

private:
    explicit CoordinateConverter(std::optional<UtmDefinition> utm) : utm_(utm) {}

    std::optional<UtmDefinition> utm_;
};

// The native packer's converter: the identity for a geographic extent, inverse UTM for a
// text that names a zone, and the identity for anything else.
CoordinateConverter coordinateConverter(const MapLayerSource& layer);

// The Data Viewer's converter: as coordinateConverter, but nothing for a layer that is
// neither geographic nor UTM (it has no longitude/latitude form).
std::optional<CoordinateConverter> layerCoordinateConverter(const MapLayerSource& layer);

// A layer point through the layer's converter, then into Web Mercator.
inline ProjectedPoint projectPointForBasemap(const CoordinateConverter& converter, double x, double y)
{
    const GeoPosition position = converter(x, y);
    return webMercator(position.longitude, position.latitude);
}

} // namespace formloom
