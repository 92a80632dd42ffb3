// Packages kept as fixtures with what the reader made of them then: "<set>.kvx", which
// today's writer gives byte for byte for the same set; "<set>.zlib.kvx", written by an earlier
// build of the writer whose slices zlib deflated; and "<set>.earlier.kvx", written by a build
// before that, whose deflate slices refer back to the ones before them and are not listed.
// Today's reader reads them all as the reader of then did.
#include "support/probe_run.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace formloom::test;

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

} // namespace

TEST(KvxPackageFixtures, AreWrittenAndReadAsBefore)
{
    QTemporaryDir folder;
    for (const char* name : {"lines_pyshp", "Río Grande (2019)"}) {
        SCOPED_TRACE(name);
        const QString set = QString::fromUtf8(name);
        const QString fixture = QStringLiteral(FORMLOOM_FIXTURES "/kvx/") + set + QStringLiteral(".kvx");
        const QString written = folder.filePath(set + QStringLiteral(".kvx"));
        const ProbeRun compile = runProbe(
            {QStringLiteral("compile"), QStringLiteral(FORMLOOM_FIXTURES "/shapefile/") + set + QStringLiteral(".shp"),
             written, QStringLiteral("--created-at"), QStringLiteral("2024-05-01T10:20:30.000Z")});
        ASSERT_EQ(compile.exitCode, 0) << compile.err.toStdString();
        EXPECT_EQ(contentOf(written), contentOf(fixture));

        const QString byZlib = QStringLiteral(FORMLOOM_FIXTURES "/kvx/") + set + QStringLiteral(".zlib.kvx");
        const QString earlier = QStringLiteral(FORMLOOM_FIXTURES "/kvx/") + set + QStringLiteral(".earlier.kvx");
        for (const QString& package : {fixture, byZlib, earlier}) {
            SCOPED_TRACE(package.toStdString());
            const ProbeRun read = runProbe({QStringLiteral("read-kvx"), package});
            ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
            EXPECT_EQ(read.out.toStdString(),
                      contentOf(QStringLiteral(FORMLOOM_FIXTURES "/kvx/") + set + QStringLiteral(".read.json"))
                          .toStdString());
        }
    }
}
