#pragma once
// Where the online basemaps' tiles come from: one base address per tile service (scheme,
// host and port only), kept in the settings store with the services' usual public hosts as
// defaults. A tile's address is the base address, the service's fixed path and the tile's
// numbers, so nothing read from a package or a server reply ever goes into an address.
#include "map_view/viewer_basemap.h"
#include "platform/settings/settings_store.h"

#include <QString>

namespace formloom {

class OnlineTileServers {
public:
    static inline const QString kStreetMapKey = QStringLiteral("basemap_street_map_server");
    static inline const QString kImageryKey = QStringLiteral("basemap_imagery_server");
    static inline const QString kDefaultStreetMap = QStringLiteral("https://tile.openstreetmap.org");
    static inline const QString kDefaultImagery = QStringLiteral("https://server.arcgisonline.com");

    // The services' usual public hosts.
    OnlineTileServers();
    // The given base addresses; one that is not a plain base address (isBaseAddress) gives
    // that service's default.
    OnlineTileServers(const QString& streetMap, const QString& imagery);
    // The base addresses stored in `store`, each falling back to its default when absent or
    // not a plain base address.
    static OnlineTileServers fromSettings(const platform::SettingsStore& store);

    // Whether `address` is an http or https address with a host, an optional port and
    // nothing else (no user, path, query or fragment).
    static bool isBaseAddress(const QString& address);

    // The address of the tile (level, column, row) that `basemap` shows; empty for none.
    QString tileAddress(ViewerBasemap basemap, int level, int column, int row) const;
    // The address of the boundaries-and-places tile stacked over it; empty for every basemap
    // but the hybrid one.
    QString overlayAddress(ViewerBasemap basemap, int level, int column, int row) const;

    const QString& streetMap() const { return streetMap_; }
    const QString& imagery() const { return imagery_; }

private:
    QString streetMap_;
    QString imagery_;
};

} // namespace formloom
