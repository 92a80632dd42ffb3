#pragma once
// The in-memory form of a compiled map layer and its features.
//
// Layers and features are compared by identity, never by content; each carries a serial
// number from construction that caches and signatures key on. Features are immutable once
// made and a layer holds them in one shared immutable list, so a layer's copy (for a
// background worker, a snapshot or a style edit) shares them in constant time.
#include "core/json_writer.h"
#include "core/progress_range.h"
#include "models/label_placement.h"
#include "models/map_attributes.h"
#include "models/map_feature_list.h"
#include "models/map_geometry.h"
#include "platform/threads/thread_pool.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formloom {

// How a layer is drawn.
struct MapLayerStyle {
    QString strokeColor = QStringLiteral("#2563EB");
    QString fillColor = QStringLiteral("#93C5FD");
    double strokeWidth = 2.0;
    double outlineWidth = 1.5;
    double pointSize = 8.0;
    double opacity = 1.0;
    double fillOpacity = 0.65;
    bool dashed = false;
    QString lineStyle = QStringLiteral("solid");
    QString pointShape = QStringLiteral("circle");

    // Writes every field under its own name, in declaration order.
    void toJson(JsonWriter& out) const;
};

// How a layer's features are labelled.
struct MapLayerLabels {
    bool enabled = false;
    std::optional<QString> field;
    double fontSize = 12.0;
    QString textColor = QStringLiteral("#111827");
    bool haloEnabled = true;
    QString haloColor = QStringLiteral("#FFFFFF");
    double haloWidth = 2.0;
    double minimumZoom = 0.0;
    double maximumZoom = 24.0;
    double pointOffsetPixels = 8.0;

    // Writes every field in declaration order, an absent field as null, with
    // "placementSource": "formloom" before "pointOffsetPixels".
    void toJson(JsonWriter& out) const;
};

// One feature: an id, its geometry and its attributes. Immutable; neither copied nor moved
// (share it through MapFeaturePointer).
class CompiledMapFeature {
public:
    CompiledMapFeature(std::int64_t id, MapGeometry geometry, MapAttributes attributes);
    CompiledMapFeature(const CompiledMapFeature&) = delete;
    CompiledMapFeature& operator=(const CompiledMapFeature&) = delete;

    std::int64_t id() const { return id_; }
    const MapGeometry& geometry() const { return geometry_; }
    const MapAttributes& attributes() const { return attributes_; }
    // Unique among all layers and features made by this process.
    std::uint64_t serial() const { return serial_; }

    // Where this feature's label goes for the layer's label settings; nothing unless the
    // labels are enabled with a field (an empty field name counts) and the geometry has a place.
    std::optional<LabelPlacement> labelPlacement(const MapLayerLabels& labels) const;

    // Writes {"id", "geometry", "attributes"} and, when `labels` is given and yields a
    // placement, "labelPlacement". Throws JsonWriteError for a number that is not finite.
    void toJson(JsonWriter& out, const MapLayerLabels* labels = nullptr) const;

private:
    friend class MapFeatureArena;

    // A feature whose serial was taken beforehand (with those of its neighbours).
    CompiledMapFeature(std::int64_t id, std::uint64_t serial, MapGeometry geometry, MapAttributes attributes);

    // Not const only so that an arena can number the features that were read without an id
    // once the features before them are counted; nothing changes it after that.
    std::int64_t id_;
    const std::uint64_t serial_;
    const MapGeometry geometry_;
    const MapAttributes attributes_;
};

// Makes a shareable feature.
MapFeaturePointer makeMapFeature(std::int64_t id, MapGeometry geometry, MapAttributes attributes);

// `count` consecutive serials, unique among all layers and features made by this process;
// returns the first.
std::uint64_t takeMapSerials(std::size_t count);

// One map layer. A plain data class edited in place (name, visibility, style, labels);
// a copy is a new layer with a serial of its own that shares the feature list, while its
// name, visibility, style and labels are its own.
class MapLayerSource {
public:
    // The remaining fields start at their defaults: no total feature count, visible, and a
    // style and labels of the layer's own with their default values.
    MapLayerSource(QString id, QString name, QString sourcePath, QString geometryType, MapFeatureList features,
                   QStringList fields, std::vector<double> extent, std::optional<QString> crsWkt);
    MapLayerSource(const MapLayerSource& other);
    MapLayerSource& operator=(const MapLayerSource& other);
    MapLayerSource(MapLayerSource&& other) noexcept;
    MapLayerSource& operator=(MapLayerSource&& other) noexcept;

    QString id;
    QString name;
    QString sourcePath;
    QString geometryType;
    MapFeatureList features;
    std::optional<std::int64_t> totalFeatureCount;
    QStringList fields;
    std::vector<double> extent;
    std::optional<QString> crsWkt;
    bool visible = true;
    MapLayerStyle style;
    MapLayerLabels labels;

    // Unique among all layers and features made by this process. It names the content: a copy
    // or an assignment gives the target a new serial, a move carries the serial over (the
    // moved-from layer gets a new one).
    std::uint64_t serial() const { return serial_; }

    // `totalFeatureCount` when set, else the number of features.
    std::int64_t featureCount() const;

    // Writes the layer's entry of a package manifest, naming `dataPath` as its data file.
    // Throws JsonWriteError for an extent number that is not finite.
    void manifestJson(JsonWriter& out, QStringView dataPath) const;

    // The compact JSON text of the layer's data file, each feature with its label placement
    // when the labels yield one. Throws JsonWriteError for a number that is not finite.
    std::string featureJson() const;

    // The parts of that text, for writing it a run of features at a time: the head, which
    // ends with the "features" key, the runs of features (appendFeatureJson), and
    // featureJsonTail() after the last.
    std::string featureJsonHead() const;
    static constexpr std::string_view featureJsonTail() { return "]}"; }
    // Appends to `text` the features from `first` below `last` as they stand in that text:
    // the list opened when `first` is 0, else the separating comma first, and left open.
    // Calls `reached`, when given, with the index of every kFeaturesPerCheckpoint-th feature
    // of the run before it is written. With a sink, the coordinates of huge geometries, which
    // are written side by side, go to the sink with the text before them (see JsonWriter), and
    // `text` holds what follows them. Throws as featureJson does.
    void appendFeatureJson(std::string& text, std::size_t first, std::size_t last,
                           const std::function<void(std::size_t)>& reached = {}, TextSink* sink = nullptr) const;
    // Features written between two looks at the cancel request.
    static constexpr std::size_t kFeaturesPerCheckpoint = 512;
    // The longest text each feature can have in that text, worked out side by side.
    std::vector<std::size_t>
    featureJsonBounds(platform::Executor& executor = platform::ThreadPool::processPool()) const;

private:
    std::uint64_t serial_;
};

} // namespace formloom
