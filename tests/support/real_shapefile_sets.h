#pragma once
// Real shapefile sets that no one here wrote, taken from Debian packages by
// scripts/fetch-shapefile-fixtures into a cache under the build folder (once per cache).
#include <QProcess>
#include <QString>

#include <optional>

// The folders of the sets inside the cache, for joining to file names.
#define kSpData "r-cran-spdata/usr/lib/R/site-library/spData/shapes/"
#define kSf "r-cran-sf/usr/lib/R/site-library/sf/shape/"
#define kGoShp "golang-github-jonas-p-go-shp-dev/usr/share/gocode/src/github.com/jonas-p/go-shp/test_files/"

namespace formloom::test {

// The cache folder once its sets are there, or nothing when they could not be fetched (no
// network, no apt); the test then skips.
inline const std::optional<QString>& realShapefileSets()
{
    static const std::optional<QString> folder = []() -> std::optional<QString> {
        QProcess fetch;
        fetch.start(QStringLiteral(FORMLOOM_SCRIPTS_DIR "/fetch-shapefile-fixtures"),
                    {QStringLiteral(FORMLOOM_FIXTURE_CACHE)});
        if (!fetch.waitForFinished(600000) || fetch.exitStatus() != QProcess::NormalExit || fetch.exitCode() != 0)
            return std::nullopt;
        return QStringLiteral(FORMLOOM_FIXTURE_CACHE);
    }();
    return folder;
}

} // namespace formloom::test
