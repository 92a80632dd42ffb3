// query IN.kvx LAYER MINX MINY MAXX MAXY [--web-mercator]: reads a package as the Data
// Viewer does and prints the ids of the features that the spatial index of one layer
// yields for a rectangle in index units, in the order the index yields them.
#include "probe_command.h"
#include "view_options.h"

#include "core/json_writer.h"
#include "core/number_format.h"
#include "map_view/layer_view_caches.h"
#include "services/kvx_package_service.h"

namespace formloom::probe {

namespace {

int runQuery(const QStringList& arguments)
{
    QStringList args = arguments;
    const bool webMercator = takeFlag(args, QStringLiteral("--web-mercator"));
    if (args.size() != 6)
        throw UsageError("query needs IN.kvx LAYER MINX MINY MAXX MAXY");
    const std::optional<std::int64_t> layerIndex = parseInteger(args.at(1));
    const std::vector<double> r = fourNumbers(args, 2, "the rectangle");
    const std::vector<MapLayerSource> layers = KvxPackageService().readPackage(args.at(0));
    if (!layerIndex || *layerIndex < 0 || static_cast<std::uint64_t>(*layerIndex) >= layers.size())
        throw UsageError("LAYER is the index of a layer of the package");
    const MapLayerSource& layer = layers[static_cast<std::size_t>(*layerIndex)];

    LayerViewCaches caches;
    const std::vector<std::uint32_t> found =
        caches.spatialIndexForLayer(layer, webMercator).query(MapRect{r[0], r[1], r[2], r[3]});
    JsonWriter out;
    out.beginArray();
    for (const std::uint32_t feature : found)
        out.integer(layer.features[feature]->id());
    out.endArray();
    printOut(out.toByteArray());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kQueryCommand = {"query", "IN.kvx LAYER MINX MINY MAXX MAXY [--web-mercator]", &runQuery};

} // namespace formloom::probe
