// pack IN.kvx OUT [--web-mercator]: reads a package as the Data Viewer does (display
// simplification included) and writes its layers as the native map byte stream that the
// map view would send to the renderer, in the layers' own or in Web Mercator coordinates.
#include "probe_command.h"

#include "core/atomic_file.h"
#include "core/background_worker.h"
#include "services/kvx_package_service.h"
#include "services/native_map_stream_writer.h"

#include <QScopeGuard>

#include <system_error>

namespace formloom::probe {

namespace {

int runPack(const QStringList& arguments)
{
    QStringList args = arguments;
    const bool webMercator = takeFlag(args, QStringLiteral("--web-mercator"));
    if (args.size() != 2)
        throw UsageError("pack needs IN.kvx and OUT");
    std::vector<MapLayerSource> layers = KvxPackageService().readPackage(args.at(0));
    const QByteArray stream = NativeMapStreamWriter::packLayers(layers, webMercator);
    // The layers of a large package take a while to free: that goes on on a worker while
    // the stream is written and flushed to disk, and is over before the command is. When no
    // worker can be had, they are freed at once on this thread.
    QFuture<void> freed;
    try {
        freed = runOnWorker([held = std::move(layers)]() mutable { std::vector<MapLayerSource>().swap(held); });
    } catch (const std::system_error&) {
    }
    const auto awaitFreed = qScopeGuard([&freed] { freed.waitForFinished(); });
    writeFileAtomically(args.at(1), stream);
    return kExitOk;
}

} // namespace

extern const ProbeCommand kPackCommand = {"pack", "IN.kvx OUT [--web-mercator]", &runPack};

} // namespace formloom::probe
