/*
 * Runs the probe's read-lcn1 command on byte streams from fixtures, each written to a temporary
 * file, using a local process runner that keeps the exit code, stdout and stderr. A valid mixed
 * stream must print its layer, feature and point counts. A stream declaring too many points must
 * print {"ok": false} with a message. A missing file gives exit 3, and a missing argument gives
 * exit 2.
 */
#include "host/native_map/lcn1_fixtures.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

using namespace formloom::test;

namespace {

struct ProbeRun {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

ProbeRun runProbe(const QStringList& args)
{
    QProcess probe;
    probe.start(QStringLiteral(FORMLOOM_PROBE), args);
    // A run still unfinished after 10 seconds fails the expectation, but its exit code and output
    // are read anyway.
    EXPECT_TRUE(probe.waitForFinished(10000));
    return {probe.exitCode(), probe.readAllStandardOutput(), probe.readAllStandardError()};
}

QString writeStream(const QTemporaryDir& dir, const QString& name, const Lcn1Bytes& stream)
{
    const QString path = dir.filePath(name);
    // The stream's bytes are copied into a QByteArray of the same size and written unchanged.
    EXPECT_TRUE(writeFile(
        path, QByteArray(reinterpret_cast<const char*>(stream.bytes().data()), static_cast<qsizetype>(stream.size()))));
    return path;
}

} // namespace

TEST(ProbeReadLcn1, PrintsCountsOrRefusesTheStream)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const ProbeRun good = runProbe({QStringLiteral("read-lcn1"), writeStream(dir, "good.lcn1", mixedLayersStream())});
    EXPECT_EQ(good.exitCode, 0) << good.err.toStdString();
    EXPECT_EQ(good.out, R"({"ok": true, "layers": 3, "features": 4, "points": 17})");

    const ProbeRun bad =
        runProbe({QStringLiteral("read-lcn1"), writeStream(dir, "bad.lcn1", declaredPoints(50'000'001))});
    EXPECT_EQ(bad.exitCode, 3);
    EXPECT_EQ(bad.out, R"({"ok": false})");
    EXPECT_EQ(bad.err, "Lumecarta native map data is invalid.\n");

    EXPECT_EQ(runProbe({QStringLiteral("read-lcn1"), dir.filePath("missing.lcn1")}).exitCode, 3);
    EXPECT_EQ(runProbe({QStringLiteral("read-lcn1")}).exitCode, 2);
}
