// read-kvx IN: reads a package as the Data Viewer does (display simplification included)
// and prints its layers as a JSON list.
#include "probe_command.h"

#include "core/json_writer.h"
#include "services/kvx_package_service.h"

namespace formloom::probe {

namespace {

// Writes one layer as a JSON object with its keys in a fixed order, ending with the full list of
// its features.
void writeLayer(JsonWriter& out, const MapLayerSource& layer)
{
    out.beginObject();
    out.key("id").string(layer.id);
    out.key("name").string(layer.name);
    out.key("geometryType").string(layer.geometryType);
    out.key("featureCount").integer(layer.featureCount());
    out.key("fields").beginArray();
    for (const QString& field : layer.fields)
        out.string(field);
    out.endArray();
    out.key("extent").beginArray();
    for (double n : layer.extent)
        out.number(n);
    out.endArray();
    out.key("crsWkt");
    // A layer without a CRS still gets the key, with a JSON null, so every layer object has the
    // same keys.
    if (layer.crsWkt)
        out.string(*layer.crsWkt);
    else
        out.null();
    out.key("visible").boolean(layer.visible);
    out.key("style");
    layer.style.toJson(out);
    out.key("labels");
    layer.labels.toJson(out);
    out.key("features").beginArray();
    for (const MapFeaturePointer& feature : layer.features)
        feature->toJson(out);
    out.endArray();
    out.endObject();
}

int runReadKvx(const QStringList& args)
{
    if (args.size() != 1)
        throw UsageError("read-kvx takes one package");
    QFuture<std::vector<MapLayerSource>> opened = KvxPackageService().open(args.at(0));
    // takeResult blocks until open has its result and moves it out of the future; it may be taken
    // only once.
    const std::vector<MapLayerSource> layers = opened.takeResult();
    JsonWriter out;
    out.beginArray();
    for (const MapLayerSource& layer : layers)
        writeLayer(out, layer);
    out.endArray();
    printOut(out.toByteArray());
    return kExitOk;
}

} // namespace

// read-kvx takes no options, so every argument counts toward its single-package check.
extern const ProbeCommand kReadKvxCommand = {"read-kvx", "IN", &runReadKvx};

} // namespace formloom::probe
