#pragma once
// The basemaps a Data Viewer map can show under its layers, in the order of the map's
// basemap menu, with the label each shows there.
#include <QString>

#include <array>

namespace formloom {

enum class ViewerBasemap { none, openStreetMap, esriSatellite, esriHybrid };

// Every basemap in menu order.
inline constexpr std::array<ViewerBasemap, 4> kViewerBasemaps = {
    ViewerBasemap::none, ViewerBasemap::openStreetMap, ViewerBasemap::esriSatellite, ViewerBasemap::esriHybrid};

// The menu label of a basemap.
inline QString viewerBasemapLabel(ViewerBasemap basemap)
{
    switch (basemap) {
    case ViewerBasemap::none:
        return QStringLiteral("None");
    case ViewerBasemap::openStreetMap:
        return QStringLiteral("OpenStreetMap");
    case ViewerBasemap::esriSatellite:
        return QStringLiteral("Esri Satellite");
    case ViewerBasemap::esriHybrid:
        return QStringLiteral("Esri Hybrid");
    }
    return {};
}

} // namespace formloom
