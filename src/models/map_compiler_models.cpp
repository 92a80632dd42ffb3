/*
 * Writes layers, their features, styles and labels as JSON through JsonWriter, and numbers every
 * feature and layer from one process-wide atomic counter. Layer copies and assignments take a
 * fresh serial, while moves carry the serial over and renumber the moved-from layer, so no two
 * live layers share one. A layer's data file can be written whole by featureJson or in parts: the
 * head, runs of features from appendFeatureJson, then the tail. featureJsonBounds estimates each
 * feature's text length in parallel, from its geometry counts and attribute sizes.
 */
#include "models/map_compiler_models.h"

#include "core/parallel_for.h"

#include <algorithm>
#include <atomic>

namespace formloom {

namespace {

// The one process-wide counter of map objects; it holds no application data, only makes
// every serial unique across the windows of the process.
std::atomic<std::uint64_t> gMapSerial{0};

} // namespace

std::uint64_t takeMapSerials(std::size_t count)
{
    // fetch_add returns the counter before the addition, so the range starts one above it. For
    // example, with the counter at 10 and count 3, this returns 11, reserves 11 to 13 and leaves
    // the counter at 13. Relaxed order is enough because callers only need the numbers to be
    // distinct.
    return gMapSerial.fetch_add(count, std::memory_order_relaxed) + 1;
}

namespace {

std::uint64_t nextMapSerial()
{
    return takeMapSerials(1);
}

void writeOptionalText(JsonWriter& out, const std::optional<QString>& text)
{
    // An absent text is written as JSON null rather than being left out, so the key always has a
    // value.
    if (text)
        out.string(*text);
    else
        out.null();
}

// At least the length of a feature's JSON text for usual content (few escapes, no odd
// geometry kept as read): a number takes at most 24 characters, a position 52, a UTF-16
// unit 3 bytes of UTF-8.
std::size_t jsonSizeBound(const CompiledMapFeature& feature)
{
    constexpr std::size_t kNumber = 24;
    const MapGeometry& geometry = feature.geometry();
    // There are 160 characters of fixed overhead, each position takes two numbers plus 4
    // characters of punctuation, and each part or polygon takes 4. Take a point with one position,
    // one part and the attribute "name" = "Oslo": 160 + 52 + 4 = 216, then 3*4+8 = 20 for the name
    // and 3*4+2 = 14 for the text, giving 250.
    std::size_t bound =
        160 + geometry.positionCount() * (2 * kNumber + 4) + geometry.partCount() * 4 + geometry.polygonCount() * 4;
    const MapAttributes& attributes = feature.attributes();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        bound += 3 * std::size_t(attributes.name(i).size()) + 8;
        const MapAttributeValue value = attributes.value(i);
        const auto* text = std::get_if<QString>(&value);
        // Null, boolean, integer and floating-point values are all counted at the number width,
        // which also covers "false" and "null".
        bound += text != nullptr ? 3 * std::size_t(text->size()) + 2 : kNumber;
    }
    return bound;
}

void writeNumbers(JsonWriter& out, const std::vector<double>& numbers)
{
    out.beginArray();
    for (double n : numbers)
        out.number(n);
    out.endArray();
}

} // namespace

void MapLayerStyle::toJson(JsonWriter& out) const
{
    out.beginObject();
    out.key("strokeColor").string(strokeColor);
    out.key("fillColor").string(fillColor);
    out.key("strokeWidth").number(strokeWidth);
    out.key("outlineWidth").number(outlineWidth);
    out.key("pointSize").number(pointSize);
    out.key("opacity").number(opacity);
    out.key("fillOpacity").number(fillOpacity);
    out.key("dashed").boolean(dashed);
    out.key("lineStyle").string(lineStyle);
    out.key("pointShape").string(pointShape);
    out.endObject();
}

void MapLayerLabels::toJson(JsonWriter& out) const
{
    out.beginObject();
    out.key("enabled").boolean(enabled);
    out.key("field");
    writeOptionalText(out, field);
    out.key("fontSize").number(fontSize);
    out.key("textColor").string(textColor);
    out.key("haloEnabled").boolean(haloEnabled);
    out.key("haloColor").string(haloColor);
    out.key("haloWidth").number(haloWidth);
    out.key("minimumZoom").number(minimumZoom);
    out.key("maximumZoom").number(maximumZoom);
    // This key is the same fixed literal for every layer and does not come from any field.
    out.key("placementSource").stringUtf8("formloom");
    out.key("pointOffsetPixels").number(pointOffsetPixels);
    out.endObject();
}

CompiledMapFeature::CompiledMapFeature(std::int64_t id, MapGeometry geometry, MapAttributes attributes)
    : id_(id), serial_(nextMapSerial()), geometry_(std::move(geometry)), attributes_(std::move(attributes))
{}

CompiledMapFeature::CompiledMapFeature(std::int64_t id, std::uint64_t serial, MapGeometry geometry,
                                       MapAttributes attributes)
    : id_(id), serial_(serial), geometry_(std::move(geometry)), attributes_(std::move(attributes))
{}

std::optional<LabelPlacement> CompiledMapFeature::labelPlacement(const MapLayerLabels& labels) const
{
    // Only whether a field is set is checked here; its name is not checked, so an empty one still
    // counts. placeLabel can still yield nothing for the geometry.
    if (!labels.enabled || !labels.field)
        return std::nullopt;
    return placeLabel(geometry_, labels.pointOffsetPixels);
}

void CompiledMapFeature::toJson(JsonWriter& out, const MapLayerLabels* labels) const
{
    out.beginObject();
    out.key("id").integer(id_);
    out.key("geometry");
    geometry_.toJson(out);
    out.key("attributes");
    attributes_.toJson(out);
    // Without label settings, no placement is looked up and the key is left out.
    if (labels != nullptr) {
        if (const std::optional<LabelPlacement> placement = labelPlacement(*labels)) {
            out.key("labelPlacement");
            placement->toJson(out);
        }
    }
    out.endObject();
}

MapFeaturePointer makeMapFeature(std::int64_t id, MapGeometry geometry, MapAttributes attributes)
{
    return std::make_shared<const CompiledMapFeature>(id, std::move(geometry), std::move(attributes));
}

MapLayerSource::MapLayerSource(QString id, QString name, QString sourcePath, QString geometryType,
                               MapFeatureList features, QStringList fields, std::vector<double> extent,
                               std::optional<QString> crsWkt)
    : id(std::move(id)), name(std::move(name)), sourcePath(std::move(sourcePath)),
      geometryType(std::move(geometryType)), features(std::move(features)), fields(std::move(fields)),
      extent(std::move(extent)), crsWkt(std::move(crsWkt)), serial_(nextMapSerial())
{}

MapLayerSource::MapLayerSource(const MapLayerSource& other)
    : id(other.id), name(other.name), sourcePath(other.sourcePath), geometryType(other.geometryType),
      features(other.features), totalFeatureCount(other.totalFeatureCount), fields(other.fields), extent(other.extent),
      crsWkt(other.crsWkt), visible(other.visible), style(other.style), labels(other.labels), serial_(nextMapSerial())
{}

MapLayerSource& MapLayerSource::operator=(const MapLayerSource& other)
{
    if (this != &other) {
        // Building the full copy first means a throw leaves *this untouched. The move that follows
        // gives *this the copy's new serial and gives the temporary yet another, so each copy
        // assignment uses two serials.
        MapLayerSource copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MapLayerSource::MapLayerSource(MapLayerSource&& other) noexcept
    : id(std::move(other.id)), name(std::move(other.name)), sourcePath(std::move(other.sourcePath)),
      geometryType(std::move(other.geometryType)), features(std::move(other.features)),
      totalFeatureCount(other.totalFeatureCount), fields(std::move(other.fields)), extent(std::move(other.extent)),
      crsWkt(std::move(other.crsWkt)), visible(other.visible), style(std::move(other.style)),
      labels(std::move(other.labels)), serial_(other.serial_)
{
    // The moved-from layer is renumbered so that it cannot keep the serial that now names the
    // target's content.
    other.serial_ = nextMapSerial();
}

MapLayerSource& MapLayerSource::operator=(MapLayerSource&& other) noexcept
{
    if (this != &other) {
        id = std::move(other.id);
        name = std::move(other.name);
        sourcePath = std::move(other.sourcePath);
        geometryType = std::move(other.geometryType);
        features = std::move(other.features);
        totalFeatureCount = other.totalFeatureCount;
        fields = std::move(other.fields);
        extent = std::move(other.extent);
        crsWkt = std::move(other.crsWkt);
        visible = other.visible;
        style = std::move(other.style);
        labels = std::move(other.labels);
        serial_ = other.serial_;
        // The moved-from layer is renumbered here too, after the target has taken over its serial.
        other.serial_ = nextMapSerial();
    }
    return *this;
}

std::int64_t MapLayerSource::featureCount() const
{
    // The total can differ from the number of features held; when it is unset, the held count is
    // used.
    return totalFeatureCount.value_or(static_cast<std::int64_t>(features.size()));
}

void MapLayerSource::manifestJson(JsonWriter& out, QStringView dataPath) const
{
    out.beginObject();
    out.key("id").string(id);
    out.key("name").string(name);
    out.key("geometryType").string(geometryType);
    out.key("featureCount").integer(featureCount());
    out.key("fields").beginArray();
    for (const QString& field : fields)
        out.string(field);
    out.endArray();
    out.key("extent");
    writeNumbers(out, extent);
    out.key("crsWkt");
    writeOptionalText(out, crsWkt);
    out.key("visible").boolean(visible);
    out.key("dataPath").string(dataPath);
    // This value is written as the same literal for every layer, whatever its sourcePath.
    out.key("sourceFormat").stringUtf8("shapefile");
    out.key("sourceName").string(name);
    out.key("style");
    style.toJson(out);
    out.key("labels");
    labels.toJson(out);
    out.endObject();
}

std::string MapLayerSource::featureJson() const
{
    // This builds the whole file with the same head, run and tail that a caller writing in parts
    // would use, so both give the same text.
    std::string text = featureJsonHead();
    appendFeatureJson(text, 0, features.size());
    text += featureJsonTail();
    return text;
}

std::string MapLayerSource::featureJsonHead() const
{
    JsonWriter head;
    head.beginObject();
    // The text ends right after the "features" key, which leaves the opening of the list to the
    // first run of appendFeatureJson.
    head.key("type").stringUtf8("OrvantisFeatureCollection");
    head.key("layerId").string(id);
    head.key("geometryType").string(geometryType);
    head.key("crsWkt");
    writeOptionalText(head, crsWkt);
    head.key("extent");
    writeNumbers(head, extent);
    head.key("features");
    return head.takeText();
}

std::vector<std::size_t> MapLayerSource::featureJsonBounds(platform::Executor& executor) const
{
    constexpr std::size_t kFeaturesPerStep = 4096;
    std::vector<std::size_t> bounds(features.size());
    // The steps are the feature count divided by 4096, rounded up. For example, 10000 features
    // give 3 steps covering 0–4095, 4096–8191 and 8192–9999. Each step writes only its own slots
    // of `bounds`, so the steps share no written state, and an empty layer runs no step.
    parallelFor((features.size() + kFeaturesPerStep - 1) / kFeaturesPerStep,
                [&](std::size_t step) {
                    const std::size_t end = std::min(features.size(), (step + 1) * kFeaturesPerStep);
                    for (std::size_t i = step * kFeaturesPerStep; i < end; ++i)
                        bounds[i] = jsonSizeBound(*features[i]);
                },
                processorCount(), executor);
    return bounds;
}

void MapLayerSource::appendFeatureJson(std::string& text, std::size_t first, std::size_t last,
                                       const std::function<void(std::size_t)>& reached, TextSink* sink) const
{
    // The list of all is opened by its first feature; the others go on in it.
    JsonWriter out(std::move(text), sink);
    if (first == 0)
        out.beginArray();
    else
        out.continueArray(first);
    for (std::size_t i = first; i < last; ++i) {
        // The offset is counted from `first`, so `reached` fires at the first feature of each run.
        // For example, with first = 1000 it fires at 1000, 1512, 2024 and so on.
        if (reached && (i - first) % kFeaturesPerCheckpoint == 0)
            reached(i);
        features[i]->toJson(out, &labels);
    }
    // The writer took the text at construction, so its result is moved back into the caller's
    // string here.
    text = out.takeText();
}

} // namespace formloom
