#include "controllers/attribute_table_model.h"

#include "controllers/attribute_table_text.h"

#include <algorithm>
#include <unordered_set>

namespace formloom {

std::shared_ptr<const std::vector<std::size_t>> AttributeTableModel::filteredFeatures(const MapLayerSource* layer,
                                                                                      const QString& searchText)
{
    if (layer == nullptr)
        return std::make_shared<const std::vector<std::size_t>>();
    const QString needle = searchNeedle(searchText);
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
        result = std::make_shared<const std::vector<std::size_t>>(indexFor(*layer).matches(needle));
    }
    last_ = LastFilter{layer->serial(), layer->features, needle, result};
    return result;
}

AttributeTablePage AttributeTableModel::page(const MapLayerSource* layer, const QString& searchText,
                                             int requestedPage)
{
    const auto matches = filteredFeatures(layer, searchText);
    AttributeTablePage page;
    page.matchCount = matches->size();
    const std::size_t perPage = AttributeTablePage::kRowsPerPage;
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
    std::erase_if(indexes_, [&](const auto& entry) { return !kept.contains(entry.first); });
    if (last_ && !kept.contains(last_->layerSerial))
        last_.reset();
}

const AttributeSearchIndex& AttributeTableModel::indexFor(const MapLayerSource& layer)
{
    IndexEntry& entry = indexes_[layer.serial()];
    if (!entry.index || !entry.features.isSameList(layer.features)) {
        entry.index = std::make_unique<AttributeSearchIndex>(layer);
        entry.features = layer.features;
    }
    return *entry.index;
}

} // namespace formloom
