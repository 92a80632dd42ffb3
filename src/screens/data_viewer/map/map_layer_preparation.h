#pragma once
// Builds what a map view derives from its layers (padded bounds, the spatial index of the
// display system, the Web Mercator points) on a worker instead of the UI thread, where the
// first index of a large layer would hold the view up for a noticeable time. It also
// counts each layer's vertices, which tells the view how heavy a drawing of it is.
//
// One preparation runs at a time; the view asks again once it is done (prepared()) for
// whatever it shows then. While a layer's cache is away on the worker the view must not
// use it (it shows what it drew last).
#include "map_view/layer_view_caches.h"
#include "models/map_compiler_models.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace formloom {

class MapLayerPreparation : public QObject {
    Q_OBJECT

public:
    // Debug name of the worker thread.
    static constexpr char kWorkerName[] = "Lumecarta map layer caches";

    // Prepares into `caches`, which must outlive this object.
    explicit MapLayerPreparation(LayerViewCaches& caches, QObject* parent = nullptr);
    ~MapLayerPreparation() override;

    // Whether every layer's derived data for that display system is built and in `caches`.
    bool isReady(std::span<const MapLayerSource> layers, bool useWebMercator) const;
    // Starts building what is missing for the layers; prepared() follows when it is done.
    // Nothing when all is ready or a preparation is already under way.
    void prepare(std::span<const MapLayerSource> layers, bool useWebMercator);
    // Whether a preparation runs or waits.
    bool busy() const { return running_; }

    // The vertices of the layers' features, of those counted so far (visible or not).
    std::size_t vertexCount(std::span<const MapLayerSource> layers) const;

Q_SIGNALS:
    // A preparation has put its caches back.
    void prepared();

private:
    struct Result {
        std::vector<std::unique_ptr<LayerViewCache>> caches;
        std::vector<std::pair<std::uint64_t, std::size_t>> vertexCounts;
    };

    void start(std::span<const MapLayerSource> layers, bool useWebMercator);
    void finish(std::shared_ptr<Result> result, bool counted);

    LayerViewCaches& caches_;
    bool running_ = false;
    std::unordered_map<std::uint64_t, std::size_t> vertexCounts_;
};

} // namespace formloom
