#pragma once
// The largest shapefile of the fixture cache, for benchmarks that run on real data: the
// cache is filled by scripts/fetch-shapefile-fixtures on first use.
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <optional>

namespace formloom::bench {

// The path of the largest .shp file in the cache, or nothing when it is empty (offline).
inline std::optional<QString> findLargestRealShapefileSet()
{
    QProcess fetch;
    fetch.start(QStringLiteral(FORMLOOM_SCRIPTS_DIR "/fetch-shapefile-fixtures"),
                {QStringLiteral(FORMLOOM_FIXTURE_CACHE)});
    fetch.waitForFinished(600000);
    std::optional<QString> largest;
    qint64 largestSize = -1;
    QDirIterator it(QStringLiteral(FORMLOOM_FIXTURE_CACHE), {QStringLiteral("*.shp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.size() > largestSize) {
            largestSize = info.size();
            largest = info.filePath();
        }
    }
    return largest;
}

} // namespace formloom::bench
