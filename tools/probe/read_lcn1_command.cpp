// read-lcn1 IN: decodes a native map byte stream with the host's reader and prints what
// it holds, or refuses it as the renderer would.
#include "probe_command.h"

#include "core/atomic_file.h"
#include "native_map/native_map_stream_reader.h"

#include <cstdint>
#include <span>

namespace formloom::probe {

namespace {

int run(const QStringList& args)
{
    if (args.size() != 1)
        throw UsageError("read-lcn1 takes one file");
    const QByteArray bytes = readWholeFile(args.at(0));
    const NativeMapReadResult result = NativeMapStreamReader::read(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));

    if (!result.ok()) {
        printOut(QByteArrayLiteral("{\"ok\": false}"));
        printError(QStringLiteral("Lumecarta native map data is invalid."));
        return kExitFailed;
    }
    std::int64_t features = 0;
    std::int64_t points = 0;
    for (const NativeMapLayer& layer : result.data.layers) {
        features += static_cast<std::int64_t>(layer.features().size());
        points += static_cast<std::int64_t>(layer.points().size());
    }
    // The summary line keeps the blank after each colon and comma, as the probe's users read it.
    printOut(QStringLiteral("{\"ok\": true, \"layers\": %1, \"features\": %2, \"points\": %3}")
                 .arg(result.data.layers.size())
                 .arg(features)
                 .arg(points)
                 .toUtf8());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kReadLcn1Command;
const ProbeCommand kReadLcn1Command = {"read-lcn1", "IN", run};

} // namespace formloom::probe
