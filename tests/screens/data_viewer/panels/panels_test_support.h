#pragma once
// What the tests of the layer panel and the attribute table share: layers of the fixtures'
// shapefile sets, compiled and read back as packages, and a place to save pictures.
#include "support/viewer_layers.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <vector>

namespace formloom::test {

// The layers of the fixture set `name` (".shp" file name without folder).
inline std::vector<MapLayerSource> fixtureLayers(const QString& name)
{
    QTemporaryDir dir;
    return viewerLayersOf(QStringLiteral(FORMLOOM_FIXTURES "/shapefile/") + name, QDir(dir.path()));
}

// Saves a picture for people to look at under the tests' output folder.
inline void saveGrab(const QImage& image, const QString& name)
{
    const QString folder = QStringLiteral(FORMLOOM_TEST_OUTPUT "/panels");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace formloom::test
