#pragma once
// What the attribute table shows of a layer, without the table itself: the features that
// match a search text and the page of at most 100 of them. One per window; it keeps each
// layer's search index (built once per layer, keyed by the layer's serial, never its name)
// and the last filter result, so neither a rebuild of the screen nor a keystroke rebuilds
// an index. An index is built on the process pool as soon as the table shows its layer, so
// the first search finds it ready or waits only for the rest of it.
#include "controllers/attribute_search_index.h"
#include "models/map_compiler_models.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace formloom {

// One page of the table.
struct AttributeTablePage {
    static constexpr std::size_t kRowsPerPage = 100;

    // The number of matching features, the page shown (clamped) and the number of pages
    // (at least 1).
    std::size_t matchCount = 0;
    int page = 0;
    int pageCount = 1;
    // The layer positions of the page's features, in layer order.
    std::vector<std::size_t> rows;

    // One-based position of the first and the last row of the page among the matches.
    std::size_t first() const { return matchCount == 0 ? 0 : std::size_t(page) * kRowsPerPage + 1; }
    std::size_t last() const { return std::size_t(page) * kRowsPerPage + rows.size(); }
    bool hasPrevious() const { return page >= 1; }
    bool hasNext() const { return page + 1 < pageCount; }
};

class AttributeTableModel {
public:
    AttributeTableModel() = default;
    AttributeTableModel(const AttributeTableModel&) = delete;
    AttributeTableModel& operator=(const AttributeTableModel&) = delete;
    // Indexes still waiting for the pool are not built.
    ~AttributeTableModel();

    // The layer positions of the features of `layer` that match `searchText` (trimmed and
    // lower-cased first; an empty text keeps every feature), in layer order; empty without
    // a layer. The result of the last call is kept and handed out again while the layer and
    // the text stay the same.
    std::shared_ptr<const std::vector<std::size_t>> filteredFeatures(const MapLayerSource* layer,
                                                                     const QString& searchText);

    // The page `requestedPage` of the matches, clamped into [0, pageCount - 1].
    AttributeTablePage page(const MapLayerSource* layer, const QString& searchText, int requestedPage);

    // The position of `feature` (by identity) among the matches, or nothing.
    std::optional<std::size_t> positionAmongMatches(const MapLayerSource* layer, const QString& searchText,
                                                    const CompiledMapFeature* feature);

    // Starts building the search index of `layer` in the background, unless it has one.
    void prepare(const MapLayerSource* layer);

    // Drops what is kept for layers not among `layers`, after layers were removed.
    void keepOnly(std::span<const MapLayerSource> layers);
    // The number of layers with a search index.
    std::size_t indexCount() const { return indexes_.size(); }

private:
    const AttributeSearchIndex& indexFor(const MapLayerSource& layer);

    // One index being built: by the pool's job or, when the job has not started when the
    // index is needed, by the thread that needs it.
    struct IndexJob {
        explicit IndexJob(MapFeatureList features) : features(std::move(features)) {}
        // Builds the index unless another thread has claimed it.
        void run();
        // The index, once built (waiting for the thread that builds it).
        const AttributeSearchIndex& get();

        const MapFeatureList features;
        std::atomic<bool> claimed{false};
        // Set when the layer went before the pool started the job: it then builds nothing.
        std::atomic<bool> abandoned{false};
        std::mutex mutex;
        std::condition_variable built;
        bool done = false;
        std::unique_ptr<AttributeSearchIndex> index;
        std::exception_ptr failure;
    };
    struct IndexEntry {
        // The feature list the index was built from (kept alive, so its identity stays its
        // own): a layer given new features gets a new index.
        MapFeatureList features;
        std::shared_ptr<IndexJob> job;
        // Whether the job was handed to the pool.
        bool queued = false;
    };
    IndexEntry& entryFor(const MapLayerSource& layer);
    std::unordered_map<std::uint64_t, IndexEntry> indexes_;

    struct LastFilter {
        std::uint64_t layerSerial = 0;
        MapFeatureList features;
        QString needle;
        std::shared_ptr<const std::vector<std::size_t>> result;
    };
    std::optional<LastFilter> last_;
};

} // namespace formloom
