/*
 * Works out a layer's display-system key, its extent in longitude and latitude from converted
 * samples, and a zoom target's extent through inverse UTM. onlineExtentForLayers unites the
 * results of layerOnlineExtent and fails as a whole when any one layer fails. The range checks are
 * written so that a NaN bound fails them. Two local helpers put coordinate-system text on one line
 * and take the bounds of converted positions.
 */
#include "map_view/layer_projection.h"

#include "core/nan_keeping_min_max.h"
#include "core/text_util.h"
#include "services/map_projection.h"

#include <algorithm>
#include <array>

namespace formloom {

namespace {

// The coordinate-system text on one line: each run of white space one space, ends trimmed.
QString collapsedWhiteSpace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        if (isTrimmable(c.unicode())) {
            inRun = true;
            continue;
        }
        // A space goes in only between kept characters: a leading run finds out empty and a
        // trailing run never reaches here, so " a \t b " becomes "a b".
        if (inRun && !out.isEmpty())
            out.append(QLatin1Char(' '));
        inRun = false;
        out.append(c);
    }
    return out;
}

// [min x, min y, max x, max y] of the positions; every comparison with a NaN fails the
// range tests that follow.
template <std::size_t N>
std::vector<double> boundsOf(const std::array<GeoPosition, N>& positions)
{
    // Seeded with the first position, which the loop then visits again without changing the
    // bounds.
    std::vector<double> bounds{positions[0].longitude, positions[0].latitude, positions[0].longitude,
                               positions[0].latitude};
    for (const GeoPosition& p : positions) {
        bounds[0] = minimumKeepingNaN(bounds[0], p.longitude);
        bounds[1] = minimumKeepingNaN(bounds[1], p.latitude);
        bounds[2] = maximumKeepingNaN(bounds[2], p.longitude);
        bounds[3] = maximumKeepingNaN(bounds[3], p.latitude);
    }
    return bounds;
}

} // namespace

QString layerProjectionKey(const MapLayerSource& layer)
{
    // The geographic test runs first, so a layer whose extent looks geographic gets "geographic"
    // even when its text names a UTM zone.
    if (extentLooksGeographic(layer.extent))
        return QStringLiteral("geographic");
    if (const std::optional<UtmDefinition> utm = utmDefinitionFromWkt(layer.crsWkt)) {
        // Zone 33 north gives "utm:33:N".
        return QStringLiteral("utm:") + QString::number(utm->zone) + QLatin1Char(':') +
               QLatin1Char(utm->north ? 'N' : 'S');
    }
    // Text that is only white space collapses to empty and counts as unknown, just like no text.
    const QString text = layer.crsWkt ? collapsedWhiteSpace(*layer.crsWkt) : QString();
    return text.isEmpty() ? QStringLiteral("unknown") : QStringLiteral("wkt:") + text;
}

std::optional<std::vector<double>> layerOnlineExtent(const MapLayerSource& layer)
{
    const std::optional<CoordinateConverter> converter = layerCoordinateConverter(layer);
    // Numbers past the first four of the extent are ignored.
    if (!converter || layer.extent.size() < 4)
        return std::nullopt;
    const double x0 = layer.extent[0], y0 = layer.extent[1], x1 = layer.extent[2], y1 = layer.extent[3];
    // Edge middles and the centre are sampled beside the corners, so the bounds can reach extremes
    // that fall between corners.
    const double xm = (x0 + x1) / 2.0, ym = (y0 + y1) / 2.0;
    const CoordinateConverter& c = *converter;
    const std::array<GeoPosition, 9> samples{c(x0, y0), c(x0, y1), c(x1, y0), c(x1, y1), c(xm, y0),
                                             c(xm, y1), c(x0, ym), c(x1, ym), c(xm, ym)};
    std::vector<double> bounds = boundsOf(samples);
    // Only positive comparisons, so any NaN bound makes inRange false; the strict < rejects an
    // extent of no width or height, such as a single point.
    const bool inRange = bounds[0] >= -180.0 && bounds[2] <= 180.0 && bounds[1] >= -90.0 && bounds[3] <= 90.0 &&
                         bounds[0] < bounds[2] && bounds[1] < bounds[3];
    if (!inRange)
        return std::nullopt;
    return bounds;
}

std::optional<std::vector<double>> onlineExtentForLayers(std::span<const MapLayerSource> layers)
{
    // No layers give the world clipped to ±85° latitude.
    if (layers.empty())
        return std::vector<double>{-180.0, -85.0, 180.0, 85.0};
    std::optional<std::vector<double>> united;
    for (const MapLayerSource& layer : layers) {
        const std::optional<std::vector<double>> extent = layerOnlineExtent(layer);
        // One layer without an online extent makes the whole result nothing rather than a union of
        // the others.
        if (!extent)
            return std::nullopt;
        if (!united) {
            united = extent;
            continue;
        }
        std::vector<double>& u = *united;
        // Plain min and max are enough here: every extent passed the range check, so none holds
        // NaN.
        u[0] = std::min(u[0], (*extent)[0]);
        u[1] = std::min(u[1], (*extent)[1]);
        u[2] = std::max(u[2], (*extent)[2]);
        u[3] = std::max(u[3], (*extent)[3]);
    }
    return united;
}

std::vector<double> convertExtentForBasemap(std::span<const double> extent, const std::optional<QString>& crsWkt)
{
    std::vector<double> copy(extent.begin(), extent.end());
    if (extentLooksGeographic(extent) || extent.size() < 4)
        return copy;
    const std::optional<UtmDefinition> utm = utmDefinitionFromWkt(crsWkt);
    if (!utm)
        return copy;
    const double x0 = extent[0], y0 = extent[1], x1 = extent[2], y1 = extent[3];
    const std::array<GeoPosition, 4> corners{utmToWgs84(*utm, x0, y0), utmToWgs84(*utm, x0, y1),
                                             utmToWgs84(*utm, x1, y0), utmToWgs84(*utm, x1, y1)};
    // Unlike layerOnlineExtent, only the corners are converted, so the box can miss extremes that
    // fall between them.
    return boundsOf(corners);
}

} // namespace formloom
