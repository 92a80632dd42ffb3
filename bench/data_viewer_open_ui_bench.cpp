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
    QApplication app(argc, argv);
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
    QElapsedTimer tick;
    QTimer stallTimer;
    stallTimer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stallTimer, &QTimer::timeout,
                     [&] { longestStallMs = std::max(longestStallMs, tick.restart() - 5); });
    FirstPaint first(screen.mapView(), clock, [&] { return !screen.layers().empty(); });
    clock.restart();
    tick.start();
    stallTimer.start(5);
    screen.loadKvxPath(path);
    runUntil([&] { return first.atMs >= 0 && !screen.isBusy(); }, 600000);
    stallTimer.stop();

    std::printf("{\"vertices\": %ld, \"readAloneMs\": %lld, \"firstFrameMs\": %lld, \"ratio\": %.2f, "
                "\"longestUiStallMs\": %lld}\n",
                vertices, static_cast<long long>(readMs), static_cast<long long>(first.atMs),
                readMs > 0 ? double(first.atMs) / double(readMs) : 0.0, static_cast<long long>(longestStallMs));
    return 0;
}
