// Opening a large package in a Data Viewer window, offscreen, without a native renderer (the
// vector painter draws): the time from the open to the map view's first paint with the
// layer, against reading the package alone, and the longest stall of the UI thread during
// the open, measured by a 5 ms timer that records how late each of its ticks comes.
//
// Usage: data_viewer_open_ui_bench [VERTICES]   (default 10,000,000, in ten-point lines)
// Prints one line of JSON.
#include "core/date_time.h"
#include "screens/data_viewer/data_viewer_screen.h"
#include "services/kvx_package_service.h"
#include "widgets/desktop_services.h"

#include "million_vertex_layer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace formloom;

namespace {

// Records the moment of the first paint of a widget once `ready` holds.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, const QElapsedTimer& clock, std::function<bool()> ready)
        : clock_(clock), ready_(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    qint64 atMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && atMs < 0 && ready_()) {
            static_cast<QWidget*>(watched)->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event); // the paint itself counts
            atMs = clock_.elapsed();
            return true;
        }
        return false;
    }

private:
    const QElapsedTimer& clock_;
    std::function<bool()> ready_;
};

// Times every event the UI thread delivers at the outermost level, so the longest one (the
// likely cause of the longest stall) can be named.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool timing = false;
    qint64 longestEventMs = 0;
    QByteArray longestEvent;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || depth_ > 0)
            return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer clock;
        clock.start();
        const int type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const qint64 ms = clock.elapsed();
        --depth_;
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEvent = QByteArray(receiver->metaObject()->className()) + " " + receiver->objectName().toUtf8() +
                           " event " + QByteArray::number(type);
        }
        return result;
    }

private:
    int depth_ = 0;
};

// The processor time the calling thread has used, in milliseconds.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Runs the event loop until `done` holds or `ms` have passed.
template <typename Done>
void runUntil(Done done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    const long vertices = argc > 1 ? std::atol(argv[1]) : 10000000L;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.kvx"));
    {
        std::vector<MapLayerSource> layers;
        layers.push_back(bench::makeLayer(static_cast<std::size_t>(std::max(vertices / 10, 1L)), 10));
        KvxPackageService().writePackage(layers, path, QStringLiteral("bench"), DateTime::nowUtc());
    }

    QElapsedTimer clock;
    clock.start();
    (void)KvxPackageService().readPackage(path);
    const qint64 readMs = clock.elapsed();

    DataViewerScreen screen(QString(), std::make_shared<ScriptedDesktopServices>());
    screen.resize(1600, 1200);
    screen.show();
    runUntil([] { return false; }, 100);

    qint64 longestStallMs = 0;
    // The UI thread's own processor time over the tick interval of the longest stall (the
    // stall and the 5 ms period): far below it when the thread waited (for a lock, a page,
    // the scheduler) rather than worked.
    qint64 longestStallCpuMs = 0;
    qint64 lastCpuMs = threadCpuMs();
    QElapsedTimer tick;
    QTimer stallTimer;
    stallTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stallTimer, &QTimer::timeout,
                     [&] {
                         const qint64 stall = tick.restart() - 5;
                         const qint64 cpu = threadCpuMs();
                         if (stall > longestStallMs) {
                             longestStallMs = stall;
                             longestStallCpuMs = cpu - lastCpuMs;
                         }
                         lastCpuMs = cpu;
                     });
    FirstPaint first(screen.mapView(), clock, [&] { return !screen.layers().empty(); });
    clock.restart();
    tick.start();
    stallTimer.start(5);
    app.timing = true;
    screen.loadKvxPath(path);
    runUntil([&] { return first.atMs >= 0 && !screen.isBusy(); }, 600000);
    stallTimer.stop();
    app.timing = false;

    std::printf("{\"vertices\": %ld, \"readAloneMs\": %lld, \"firstFrameMs\": %lld, \"ratio\": %.2f, "
                "\"longestUiStallMs\": %lld, \"longestStallCpuMs\": %lld, \"longestEventMs\": %lld, \"longestEvent\": \"%s\"}\n",
                vertices, static_cast<long long>(readMs), static_cast<long long>(first.atMs),
                readMs > 0 ? double(first.atMs) / double(readMs) : 0.0, static_cast<long long>(longestStallMs), static_cast<long long>(longestStallCpuMs),
                static_cast<long long>(app.longestEventMs),
                app.longestEvent.constData());
    std::fflush(stdout);
    return 0;
}
