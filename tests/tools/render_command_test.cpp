// The probe's render sub-command: a package drawn by the host's map renderer into a PNG,
// with frame timings on request.
#include "core/date_time.h"
#include "services/kvx_package_service.h"

#include "support/map_layer_support.h"
#include "support/probe_run.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace formloom;
using namespace formloom::test;

namespace {

// A package of one line across a 1 km square.
QString writeLinePackage(const QTemporaryDir& dir)
{
    // One diagonal line spans the whole layer extent, so it passes through the centre of a view
    // fitted to that extent.
    std::vector<MapLayerSource> layers;
    layers.push_back(
        layerOf(QStringLiteral("line"),
                {featureFromJson(1, R"({"type":"LineString","coordinates":[[500000,4000000],[501000,4001000]]})")},
                {500000, 4000000, 501000, 4001000}, QStringLiteral(R"(PROJCS["WGS 84 / UTM zone 36N"])")));
    return KvxPackageService().writePackage(layers, dir.filePath(QStringLiteral("line.kvx")), QStringLiteral("line"),
                                            *DateTime::parse(u"2024-05-06T07:08:09Z"));
}

} // namespace

TEST(ProbeRender, DrawsTheFrameIntoAPngAndTimesFramesOnRequest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeLinePackage(dir);
    const QString png = dir.filePath(QStringLiteral("out.png"));

    // --size fixes the PNG at 300x200; a single frame is drawn and nothing is printed.
    const ProbeRun run = runProbe({QStringLiteral("render"), package, png, QStringLiteral("--size"),
                                   QStringLiteral("300x200"), QStringLiteral("--select"), QStringLiteral("0"),
                                   QStringLiteral("1")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(300, 200));
    // The line runs through the centre of the view.
    EXPECT_NE(image.pixel(150, 100), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));

    // With --repeat, the probe prints a timings JSON instead of staying silent. Without --size and
    // at zoom 4 it reports a 1600x1200 frame; the durations are only checked to be numbers, since
    // they vary from run to run.
    const ProbeRun timed = runProbe({QStringLiteral("render"), package, png, QStringLiteral("--repeat"),
                                     QStringLiteral("2"), QStringLiteral("--zoom"), QStringLiteral("4")});
    ASSERT_EQ(timed.exitCode, 0) << timed.err.toStdString();
    const QJsonObject timings = QJsonDocument::fromJson(timed.out).object();
    EXPECT_EQ(timings.value(QStringLiteral("width")).toInt(), 1600);
    EXPECT_EQ(timings.value(QStringLiteral("height")).toInt(), 1200);
    EXPECT_TRUE(timings.value(QStringLiteral("fullFrameMs")).isDouble());
    EXPECT_TRUE(timings.value(QStringLiteral("quickFrameMs")).isDouble());
}

// Exit 2 covers a zero width, a zero repeat count and a missing PNG path, and exit 3 covers a
// missing package. None of these runs may leave the PNG behind.
TEST(ProbeRender, BadArgumentsAndMissingPackages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString package = writeLinePackage(dir);
    const QString png = dir.filePath(QStringLiteral("out.png"));
    struct Case {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{QStringLiteral("render"), package, png, QStringLiteral("--size"), QStringLiteral("0x5")}, 2},
        {{QStringLiteral("render"), package, png, QStringLiteral("--repeat"), QStringLiteral("0")}, 2},
        {{QStringLiteral("render"), package}, 2},
        {{QStringLiteral("render"), dir.filePath(QStringLiteral("none.kvx")), png}, 3},
    };
    for (const Case& c : cases) {
        const ProbeRun run = runProbe(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_FALSE(QFile::exists(png));
}
