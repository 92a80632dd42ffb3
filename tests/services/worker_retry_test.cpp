// Work on a named worker thread with a retry on the caller's thread when the worker fails,
// and packing the native map stream that way.
#include "core/background_worker.h"
#include "services/native_map_stream_writer.h"

#include "support/core_event_loop_test.h"
#include "support/map_layer_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <pthread.h>

#include <stdexcept>
#include <string>

using namespace formloom;
using formloom::test::featureFromJson;
using formloom::test::layerOf;

namespace {

// A Qt event loop on the test's thread, which the retries are delivered through.
class EventLoopTest : public test::CoreEventLoopTest {
protected:
    template <typename T>
    void waitFor(const QFuture<T>& future)
    {
        QDeadlineTimer deadline(10000);
        while (!future.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(future.isFinished());
    }
};

std::vector<MapLayerSource> someLayers()
{
    std::vector<MapLayerSource> layers;
    layers.push_back(layerOf(QStringLiteral("line"),
                             {featureFromJson(5, R"({"type":"LineString","coordinates":[[1,2],[3,4]]})")},
                             {0, 0, 4, 4}));
    return layers;
}

} // namespace

using BackgroundWorkerRetry = EventLoopTest;

TEST_F(BackgroundWorkerRetry, RunsOnAThreadOfItsNameAndRetriesOnTheCallersThread)
{
    QThread* const caller = QThread::currentThread();

    QFuture<std::string> named = runOnWorkerWithRetry(
        [caller] {
            if (QThread::currentThread() == caller)
                throw std::logic_error("ran on the caller's thread");
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            return std::string(name);
        },
        QStringLiteral("packer test"), QCoreApplication::instance(), [] { return std::string("retry"); });
    waitFor(named);
    EXPECT_EQ(named.result(), "packer test");

    QThread* retryThread = nullptr;
    QFuture<int> retried = runOnWorkerWithRetry([]() -> int { throw std::runtime_error("worker failed"); },
                                                QStringLiteral("failing"), QCoreApplication::instance(),
                                                [&retryThread] {
                                                    retryThread = QThread::currentThread();
                                                    return 42;
                                                });
    waitFor(retried);
    EXPECT_EQ(retried.result(), 42);
    EXPECT_EQ(retryThread, caller);

    // A retry that fails too hands its own failure on.
    QFuture<int> failed =
        runOnWorkerWithRetry([]() -> int { throw std::runtime_error("worker failed"); }, QStringLiteral("failing"),
                             QCoreApplication::instance(), []() -> int { throw std::runtime_error("retry failed"); });
    waitFor(failed);
    try {
        failed.waitForFinished();
        ADD_FAILURE() << "no failure reported";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "retry failed");
    }
}

TEST_F(BackgroundWorkerRetry, PacksTheSameStreamAsTheCallersThread)
{
    std::vector<MapLayerSource> layers = someLayers();
    const QByteArray expected = NativeMapStreamWriter::packLayers(layers, true);
    QFuture<QByteArray> packed = NativeMapStreamWriter::packLayersOnWorker(layers, true, QCoreApplication::instance());
    // The caller's layers are its own again at once: editing them does not reach the worker's copy.
    layers[0].style.strokeColor = QStringLiteral("#000000");
    waitFor(packed);
    EXPECT_EQ(packed.result(), expected);
}
