/*
 * Builds tile addresses from two checked base addresses. The constructors pass each address
 * through normalisedBase. It keeps only the scheme and authority of an address that passes
 * isBaseAddress and otherwise substitutes the default. tileAddress and overlayAddress therefore
 * only append a fixed path and three integers to a stored base.
 */
#include "map_view/online_tile_servers.h"

#include <QUrl>

namespace formloom {

namespace {

const QString kImageryPath = QStringLiteral("/ArcGIS/rest/services/World_Imagery/MapServer/tile/");
const QString kOverlayPath =
    QStringLiteral("/ArcGIS/rest/services/Reference/World_Boundaries_and_Places/MapServer/tile/");

// The base address in its normal spelling (lower-case scheme and host, no trailing slash),
// or `fallback` when it is not a plain base address.
QString normalisedBase(const QString& address, const QString& fallback)
{
    // Only addresses that pass isBaseAddress get past this check, so the authority has no user
    // part. Dropping the path loses at most a lone "/".
    if (!OnlineTileServers::isBaseAddress(address))
        return fallback;
    const QUrl url(address);
    return url.scheme() + QStringLiteral("://") + url.authority(QUrl::FullyEncoded);
}

QString numbers(int first, int second, int third)
{
    return QString::number(first) + u'/' + QString::number(second) + u'/' + QString::number(third);
}

} // namespace

OnlineTileServers::OnlineTileServers() : streetMap_(kDefaultStreetMap), imagery_(kDefaultImagery) {}

OnlineTileServers::OnlineTileServers(const QString& streetMap, const QString& imagery)
    : streetMap_(normalisedBase(streetMap, kDefaultStreetMap)), imagery_(normalisedBase(imagery, kDefaultImagery))
{}

OnlineTileServers OnlineTileServers::fromSettings(const platform::SettingsStore& store)
{
    // A missing key gives an empty string, which has no host, so normalisedBase falls back to that
    // service's default.
    return OnlineTileServers(store.string(kStreetMapKey).value_or(QString()),
                             store.string(kImageryKey).value_or(QString()));
}

bool OnlineTileServers::isBaseAddress(const QString& address)
{
    // StrictMode makes QUrl mark a malformed address invalid instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"https" || scheme == u"http") && !url.host().isEmpty() &&
           url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == u"/") && !url.hasQuery() &&
           !url.hasFragment();
}

QString OnlineTileServers::tileAddress(ViewerBasemap basemap, int level, int column, int row) const
{
    switch (basemap) {
    case ViewerBasemap::openStreetMap:
        // The street map takes level/column/row followed by .png. The imagery services below take
        // level/row/column with no extension.
        return streetMap_ + u'/' + numbers(level, column, row) + QStringLiteral(".png");
    case ViewerBasemap::esriSatellite:
    case ViewerBasemap::esriHybrid:
        return imagery_ + kImageryPath + numbers(level, row, column);
    case ViewerBasemap::none:
        break;
    }
    return {};
}

QString OnlineTileServers::overlayAddress(ViewerBasemap basemap, int level, int column, int row) const
{
    if (basemap != ViewerBasemap::esriHybrid)
        return {};
    return imagery_ + kOverlayPath + numbers(level, row, column);
}

} // namespace formloom
