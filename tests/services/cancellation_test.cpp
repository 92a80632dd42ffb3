// Cancelling the conversion of a large shapefile set (compiling it, then writing the package)
// into a package that exists already: the work stops soon after the request, in whichever
// step it is, and the package stays as it was, with nothing left beside it.
#include "core/atomic_file.h"
#include "core/background_worker.h"
#include "core/date_time.h"
#include "core/feedback.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"
#include "services/shapefile_compiler_service.h"
#include "services/shapefile_conversion.h"

#include "support/generated_shapefile_set.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

using namespace formloom;
using formloom::test::waitUntil;

namespace {

// A fixed creation time for every conversion and package write here, so their output never depends
// on the clock.
const DateTime kCreatedAt = DateTime::fromMicroseconds(1'714'558'830'000'000, true);

// One generated line set feeds both tests and is written once for the whole suite. Its folder and
// path are held in static pointers so they outlast each test's fixture object.
class Cancellation : public ::testing::Test {
protected:
    // 100,000 lines of 10 vertices: 1,000,000 vertices.
    static void SetUpTestSuite()
    {
        folder_ = new QTemporaryDir;
        shp_ = new QString(test::writeGeneratedLineSet(folder_->path(), 100'000, 10));
    }
    static void TearDownTestSuite()
    {
        // The path goes before the folder that holds its files, and deleting the QTemporaryDir
        // removes that folder with the generated set.
        delete shp_;
        delete folder_;
    }

    // The conversion on the pool, as the home screen runs it.
    static QFuture<QString> convert(const QString& target, const QString& packageName,
                                    std::shared_ptr<Feedback> feedback)
    {
        // The lambda keeps copies of the paths and the name and a share of the Feedback. That
        // share keeps the Feedback alive while the worker runs, even if the caller lets go first;
        // the conversion itself gets only the raw pointer.
        return runOnWorker([shp = *shp_, target, packageName, feedback] {
            return convertShapefileToPackage(shp, target, packageName, kCreatedAt, feedback.get());
        });
    }

    static QStringList filesOf(const QString& folder)
    {
        // Hidden files are listed too, so a hidden leftover beside the package would show. Names
        // are sorted, so two listings of the same files compare equal.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    static QTemporaryDir* folder_;
    static QString* shp_;
};

QTemporaryDir* Cancellation::folder_ = nullptr;
QString* Cancellation::shp_ = nullptr;

} // namespace

// A first, uncancelled run creates the package. Each later run writes over it under another name
// and is cancelled part way; it must end within 200 ms and leave the package's bytes and the
// folder's listing unchanged.
TEST_F(Cancellation, StopsSoonInEveryStepAndLeavesThePackageAsItWas)
{
    QTemporaryDir out;
    const QString target = out.filePath(QStringLiteral("roads.kvx"));
    {
        auto feedback = std::make_shared<Feedback>();
        QFuture<QString> done = convert(target, QStringLiteral("before"), feedback);
        EXPECT_EQ(done.result(), target);
        EXPECT_EQ(feedback->progress(), 1.0);
    }
    // Every one of the four cancelled runs is compared with this one snapshot.
    const QByteArray before = readWholeFile(target);
    const QStringList files = filesOf(out.path());
    ASSERT_EQ(files, QStringList{QStringLiteral("roads.kvx")});

    // Where the cancel comes: reading the shapes, reading the table, writing the features'
    // text, deflating it.
    for (const double at : {0.1, 0.35, 0.6, 0.8}) {
        SCOPED_TRACE(at);
        auto feedback = std::make_shared<Feedback>();
        QFuture<QString> cancelled = convert(target, QStringLiteral("after"), feedback);
        // Waits until progress passes the cancel point or the run ends. If waitUntil gives up, the
        // test stops here.
        ASSERT_TRUE(waitUntil([&] { return feedback->progress() >= at || cancelled.isFinished(); }));
        // A run that ended before the cancel would prove nothing about cancelling, so the test
        // stops instead of passing.
        ASSERT_FALSE(cancelled.isFinished()) << "ended before the cancel";
        // The clock starts before cancel(), so the 200 ms limit covers the whole time from request
        // to end.
        const auto requested = std::chrono::steady_clock::now();
        feedback->cancel();
        bool stoppedByTheCancel = false;
        try {
            // The error thrown on the worker comes back here through the future. Only a
            // cancellation error with this exact message counts; any other exception escapes and
            // fails the test.
            cancelled.waitForFinished();
        } catch (const OperationCancelledError& error) {
            stoppedByTheCancel = error.message() == QStringLiteral("The operation was cancelled.");
        }
        const auto waited = std::chrono::steady_clock::now() - requested;
        EXPECT_TRUE(stoppedByTheCancel);
        EXPECT_LE(std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(), 200);
        EXPECT_LT(feedback->progress(), 1.0);
        EXPECT_EQ(filesOf(out.path()), files);
        EXPECT_EQ(readWholeFile(target), before);
    }
}

// Given a fresh Feedback, each long operation reports progress up to exactly 1.0. Given one
// cancelled beforehand, it throws OperationCancelledError, reports no progress and writes no file.
TEST_F(Cancellation, EveryLongOperationReportsToTheEndAndRefusesToStartOnceCancelled)
{
    QTemporaryDir out;
    const QString package = out.filePath(QStringLiteral("roads.kvx"));
    std::vector<MapLayerSource> layers;
    // One compiled layer and one package are made up front, so the read cases have a package and
    // the encode, write and pack cases have layers.
    layers.push_back(ShapefileCompilerService().compileInWorker(*shp_));
    KvxPackageService().writePackage(layers, package, QStringLiteral("roads"), kCreatedAt);
    const QString written = out.filePath(QStringLiteral("again.kvx"));
    const QString name = QStringLiteral("roads");

    const struct {
        const char* name;
        // Each case takes a ProgressRange, which the loop builds from a Feedback pointer.
        std::function<void(ProgressRange)> run;
    } cases[] = {
        {"compile", [&](ProgressRange p) { (void)ShapefileCompilerService().compileInWorker(*shp_, p); }},
        {"encode", [&](ProgressRange p) { (void)KvxPackageService().encodePackage(layers, name, kCreatedAt, p); }},
        {"write",
         [&](ProgressRange p) { (void)KvxPackageService().writePackage(layers, written, name, kCreatedAt, p); }},
        {"read",
         [&](ProgressRange p) { (void)KvxPackageService().readPackage(package, KvxGeometry::DisplaySimplified, p); }},
        {"read one layer", [&](ProgressRange p) { (void)KvxPackageService().readLayer(package, 0, p); }},
        {"pack", [&](ProgressRange p) { (void)NativeMapStreamWriter::packLayers(layers, true, p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The write case creates this file. Removing it before each run, and again before the
        // cancelled run, means the last check only sees a file the cancelled run wrote.
        QFile::remove(written);
        Feedback feedback;
        c.run(&feedback);
        EXPECT_EQ(feedback.progress(), 1.0);
        QFile::remove(written);
        Feedback cancelled;
        cancelled.cancel();
        EXPECT_THROW(c.run(&cancelled), OperationCancelledError);
        // Zero shows the operation refused before its first report rather than doing part of the
        // work.
        EXPECT_EQ(cancelled.progress(), 0.0);
        EXPECT_FALSE(QFileInfo::exists(written));
    }
}
