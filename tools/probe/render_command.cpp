// render IN.kvx OUT.png [--size WxH] [--zoom Z] [--pan PX PY] [--select LAYER FEATURE]
// [--web-mercator] [--repeat N]: packs a package as the Data Viewer does, loads the stream
// into the host's map renderer, draws one full frame into OUT.png and, with --repeat, times
// more full frames and quick frames.
#include "probe_command.h"
#include "view_options.h"

#include "core/atomic_file.h"
#include "native_map/native_map_renderer.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <span>

namespace formloom::probe {

namespace {

// Works on a copy, so sorting leaves the caller's timings in order: [3, 1, 2] sorts to [1, 2, 3]
// and gives 2; [4, 1, 3, 2] gives (2 + 3) / 2 = 2.5. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Milliseconds that one frame of the renderer takes.
double timeFrame(NativeMapRenderer& renderer, int width, int height)
{
    const auto start = std::chrono::steady_clock::now();
    // The surface's result is not checked here; only the first frame, drawn before the timings, is
    // checked for failure.
    renderer.acquireSurface(static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int runRender(const QStringList& arguments)
{
    QStringList args = arguments;
    // The view options are taken out first so their values are not counted as positional
    // arguments.
    const ViewOptions view = takeViewOptions(args);
    int width = 1600;
    int height = 1200;
    const QString size = takeOption(args, QStringLiteral("--size"));
    if (!size.isNull()) {
        // Only digits around an "x" are accepted, as in "800x600"; a count too large for an int
        // makes toInt return 0, which the positive check then rejects.
        const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(size);
        if (!match.hasMatch() || match.captured(1).toInt() <= 0 || match.captured(2).toInt() <= 0)
            throw UsageError("--size needs WxH with positive numbers");
        width = match.captured(1).toInt();
        height = match.captured(2).toInt();
    }
    // The two --select values are read as numbers only when reselect runs, so a bad value throws a
    // UsageError after the package has been read.
    const QStringList select = takeOptionValues(args, QStringLiteral("--select"), 2);
    const QString repeatText = takeOption(args, QStringLiteral("--repeat"));
    // A repeat count of 0 means the command stops after writing the image, with nothing timed.
    int repeat = 0;
    if (!repeatText.isNull()) {
        bool ok = false;
        repeat = repeatText.toInt(&ok);
        if (!ok || repeat < 1)
            throw UsageError("--repeat needs a positive count");
    }
    // Checked only after every option has been taken out, so options may come anywhere among the
    // arguments.
    if (args.size() != 2)
        throw UsageError("render needs IN.kvx and OUT.png");

    const std::vector<MapLayerSource> layers = KvxPackageService().readPackage(args.at(0));
    const QByteArray stream = NativeMapStreamWriter::packLayers(layers, view.webMercator);
    NativeMapRenderer renderer(nullptr);
    if (!renderer.loadData(std::span(reinterpret_cast<const std::uint8_t*>(stream.constData()),
                                     static_cast<std::size_t>(stream.size())))) {
        printError(QStringLiteral("Lumecarta native map data is invalid."));
        return kExitFailed;
    }
    // The viewport is set before the selection and the first frame, so the image shows the
    // requested zoom and pan.
    renderer.setViewport(view.zoom, view.pan.x(), view.pan.y(), width, height);
    // Called before the first frame and before each timed full frame, so each of those frames
    // starts from the same selection.
    const auto reselect = [&] {
        if (!select.isEmpty())
            renderer.setSelection(static_cast<std::int32_t>(numberArgument(select.at(0), "--select")),
                                  static_cast<std::int32_t>(numberArgument(select.at(1), "--select")));
        else
            renderer.setSelection(-1, -1); // also asks for a full frame
    };
    reselect();
    if (!renderer.acquireSurface(static_cast<std::size_t>(width), static_cast<std::size_t>(height))) {
        printError(QStringLiteral("The frame could not be drawn."));
        return kExitFailed;
    }
    // The PNG is encoded into memory first, so OUT.png is written in one atomic step and no
    // partial file is left behind.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    renderer.lastFrame().save(&buffer, "PNG");
    writeFileAtomically(args.at(1), png);
    if (repeat == 0)
        return kExitOk;

    std::vector<double> full;
    std::vector<double> quick;
    for (int i = 0; i < repeat; ++i) {
        reselect();
        full.push_back(timeFrame(renderer, width, height));
    }
    // The quick frames run only after all the full frames, so the two medians measure separate
    // phases.
    for (int i = 0; i < repeat; ++i) {
        // A new pan right before the frame keeps it inside the quick-frame window.
        renderer.setViewport(view.zoom, view.pan.x() + 1 + i, view.pan.y(), width, height);
        quick.push_back(timeFrame(renderer, width, height));
    }
    // Prints the medians in milliseconds with three decimals, so a single slow frame does not
    // shift the reported time.
    printOut(QStringLiteral("{\"width\": %1, \"height\": %2, \"fullFrameMs\": %3, \"quickFrameMs\": %4}")
                 .arg(width)
                 .arg(height)
                 .arg(median(full), 0, 'f', 3)
                 .arg(median(quick), 0, 'f', 3)
                 .toUtf8());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kRenderCommand = {
    "render", "IN.kvx OUT.png [--size WxH] [--zoom Z] [--pan PX PY] [--select LAYER FEATURE] [--web-mercator] [--repeat N]",
    &runRender};

} // namespace formloom::probe
