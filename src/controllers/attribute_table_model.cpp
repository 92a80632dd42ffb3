/*
 * Answers the attribute table's questions about one layer: which features match a search text,
 * which page of them to show, and where a given feature sits among the matches. Filtering goes
 * through a per-layer AttributeSearchIndex, and the last result is cached. Index entries are keyed
 * by layer serial, and each holds an IndexJob. Whichever thread claims a job first builds it,
 * either the process pool (queued by prepare) or the first caller of indexFor, and that caller
 * waits if the pool got there first. keepOnly and the destructor mark jobs abandoned so that a
 * pool job not yet started builds nothing.
 */
#include "controllers/attribute_table_model.h"

#include "controllers/attribute_table_text.h"

#include "platform/threads/thread_pool.h"

#include <algorithm>
#include <unordered_set>

namespace formloom {

AttributeTableModel::~AttributeTableModel()
{
    // Pool tasks hold their own shared_ptr to each job and can outlive this model; the flag makes
    // any job not yet started skip its build.
    for (auto& [serial, entry] : indexes_)
        entry.job->abandoned = true;
}

std::shared_ptr<const std::vector<std::size_t>> AttributeTableModel::filteredFeatures(const MapLayerSource* layer,
                                                                                      const QString& searchText)
{
    if (layer == nullptr)
        return std::make_shared<const std::vector<std::size_t>>();
    const QString needle = searchNeedle(searchText);
    // A hit needs the same serial, the very same feature list (identity, not equal contents) and
    // the same needle, so a layer given new features under its old serial misses.
    if (last_ && last_->layerSerial == layer->serial() && last_->features.isSameList(layer->features) &&
        last_->needle == needle)
        return last_->result;
    std::shared_ptr<const std::vector<std::size_t>> result;
    if (needle.isEmpty()) {
        // Every feature: no index is needed.
        auto all = std::make_shared<std::vector<std::size_t>>(layer->features.size());
        for (std::size_t i = 0; i < all->size(); ++i)
            (*all)[i] = i;
        result = std::move(all);
    } else {
        // May block until the index is built, building it on this thread if the pool has not
        // started it; an exception from the build is rethrown here.
        result = std::make_shared<const std::vector<std::size_t>>(indexFor(*layer).matches(needle));
    }
    last_ = LastFilter{layer->serial(), layer->features, needle, result};
    return result;
}

AttributeTablePage AttributeTableModel::page(const MapLayerSource* layer, const QString& searchText, int requestedPage)
{
    const auto matches = filteredFeatures(layer, searchText);
    AttributeTablePage page;
    page.matchCount = matches->size();
    const std::size_t perPage = AttributeTablePage::kRowsPerPage;
    // Example: 250 matches give (250 + 99) / 100 = 3 pages, and asking for page 7 clamps to page
    // 2, rows 200 to 249. Zero matches still count one page, so the clamp range [0, 0] stays
    // valid.
    page.pageCount = page.matchCount > 0 ? int((page.matchCount + perPage - 1) / perPage) : 1;
    page.page = std::clamp(requestedPage, 0, page.pageCount - 1);
    const std::size_t begin = std::size_t(page.page) * perPage;
    const std::size_t end = std::min(begin + perPage, page.matchCount);
    if (begin < end)
        page.rows.assign(matches->begin() + std::ptrdiff_t(begin), matches->begin() + std::ptrdiff_t(end));
    return page;
}

std::optional<std::size_t> AttributeTableModel::positionAmongMatches(const MapLayerSource* layer,
                                                                     const QString& searchText,
                                                                     const CompiledMapFeature* feature)
{
    if (layer == nullptr || feature == nullptr)
        return std::nullopt;
    const auto matches = filteredFeatures(layer, searchText);
    for (std::size_t i = 0; i < matches->size(); ++i) {
        // Compares pointers, so a feature with equal values at another position does not count.
        if (layer->features[(*matches)[i]].get() == feature)
            return i;
    }
    return std::nullopt;
}

void AttributeTableModel::keepOnly(std::span<const MapLayerSource> layers)
{
    std::unordered_set<std::uint64_t> kept;
    for (const MapLayerSource& layer : layers)
        kept.insert(layer.serial());
    std::erase_if(indexes_, [&](auto& entry) {
        if (kept.contains(entry.first))
            return false;
        // Flagged before erasing, because a queued pool task still holds this job.
        entry.second.job->abandoned = true;
        return true;
    });
    // The cached filter of a removed layer goes too, releasing its feature list.
    if (last_ && !kept.contains(last_->layerSerial))
        last_.reset();
}

void AttributeTableModel::IndexJob::run()
{
    // The exchange lets exactly one thread, pool or a caller of get, build; every later call
    // returns at once.
    if (claimed.exchange(true))
        return;
    std::unique_ptr<AttributeSearchIndex> result;
    std::exception_ptr error;
    try {
        if (!abandoned.load())
            result = std::make_unique<AttributeSearchIndex>(features);
    } catch (...) {
        error = std::current_exception();
    }
    // done is set under the mutex so the waiter's predicate cannot miss the notification.
    std::lock_guard lock(mutex);
    index = std::move(result);
    failure = error;
    done = true;
    built.notify_all();
}

const AttributeSearchIndex& AttributeTableModel::IndexJob::get()
{
    // A job the pool has not started yet is built here rather than waited for.
    run();
    std::unique_lock lock(mutex);
    // The predicate covers spurious wakeups and a notification sent before the wait began.
    built.wait(lock, [this] { return done; });
    if (failure)
        std::rethrow_exception(failure);
    return *index;
}

AttributeTableModel::IndexEntry& AttributeTableModel::entryFor(const MapLayerSource& layer)
{
    // operator[] creates an empty entry for a new serial, which the check below then gives a job.
    IndexEntry& entry = indexes_[layer.serial()];
    // A new job is made when there is none or when the layer now holds a different list; queued is
    // cleared so prepare hands the new job to the pool.
    if (!entry.job || !entry.features.isSameList(layer.features)) {
        entry.features = layer.features;
        if (entry.job)
            entry.job->abandoned = true;
        entry.job = std::make_shared<IndexJob>(layer.features);
        entry.queued = false;
    }
    return entry;
}

void AttributeTableModel::prepare(const MapLayerSource* layer)
{
    if (layer == nullptr)
        return;
    IndexEntry& entry = entryFor(*layer);
    // Nothing to queue if the pool already has the job or a caller of get has claimed it.
    if (entry.queued || entry.job->claimed.load())
        return;
    entry.queued = true;
    // The lambda copies the shared_ptr, so the job survives its entry being dropped.
    platform::ThreadPool::processPool().start([job = entry.job] { job->run(); },
                                              QStringLiteral("Attribute search index"));
}

const AttributeSearchIndex& AttributeTableModel::indexFor(const MapLayerSource& layer)
{
    return entryFor(layer).job->get();
}

} // namespace formloom
