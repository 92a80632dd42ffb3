#pragma once
// Layer ids: the one rule that makes them safe as package member names, used wherever a
// layer gets an id (compiling a shapefile) or is written under one (a package).
#include <QString>
#include <QStringView>

#include <vector>

namespace formloom {

class MapLayerSource;

// A layer id from a name: lower case, each run of characters other than a-z and 0-9 one
// "_", no "_" at either end; "layer" when nothing remains.
QString safeLayerId(QStringView name);

// The ids `layers` are written under, in order: each made safe, and a repeat of an earlier
// one numbered on ("roads", "roads_2", "roads_3", ...).
std::vector<QString> uniqueLayerIds(const std::vector<MapLayerSource>& layers);

} // namespace formloom
