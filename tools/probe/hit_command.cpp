// hit IN.kvx W H SX SY --extent MINX MINY MAXX MAXY [--zoom Z] [--pan PX PY]
// [--web-mercator]: reads a package as the Data Viewer does and runs the tap hit test at a
// screen position of a view showing the extent; prints the hits, nearest first.
#include "probe_command.h"
#include "view_options.h"

#include "core/json_writer.h"
#include "map_view/feature_hit_test.h"
#include "services/kvx_package_service.h"

namespace formloom::probe {

namespace {

int runHit(const QStringList& arguments)
{
    QStringList args = arguments;
    const QStringList extentArgs = takeOptionValues(args, QStringLiteral("--extent"), 4);
    const ViewOptions view = takeViewOptions(args);
    if (extentArgs.isEmpty() || args.size() != 5)
        throw UsageError("hit needs IN.kvx W H SX SY and --extent");
    const std::vector<double> extent = fourNumbers(extentArgs, 0, "--extent");
    const QSizeF size(numberArgument(args.at(1), "W"), numberArgument(args.at(2), "H"));
    const QPointF tap(numberArgument(args.at(3), "SX"), numberArgument(args.at(4), "SY"));
    const std::vector<MapLayerSource> layers = KvxPackageService().readPackage(args.at(0));

    LayerViewCaches caches;
    const std::vector<FeatureHit> hits =
        hitTestAll(tap, size, layers, extent, view.pan, view.webMercator, view.zoom, caches);
    JsonWriter out;
    out.beginArray();
    for (const FeatureHit& hit : hits) {
        out.beginObject();
        out.key("layer").integer(static_cast<std::int64_t>(hit.layerIndex));
        out.key("featureId").integer(hit.feature->id());
        out.endObject();
    }
    out.endArray();
    printOut(out.toByteArray());
    return kExitOk;
}

} // namespace

extern const ProbeCommand kHitCommand = {
    "hit", "IN.kvx W H SX SY --extent MINX MINY MAXX MAXY [--zoom Z] [--pan PX PY] [--web-mercator]", &runHit};

} // namespace formloom::probe
