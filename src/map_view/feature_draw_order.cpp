/*
 * Puts chosen feature indexes in ascending order, by std::sort or by marking them in a flag per
 * layer feature and sweeping those flags in index order.
 */
#include "map_view/feature_draw_order.h"

#include <algorithm>

namespace formloom {

void sortIntoFeatureOrder(std::vector<std::uint32_t>& features, std::size_t featureCount)
{
    // Past about one feature in sixteen, marking and sweeping the layer beats sorting.
    const bool inRange = std::all_of(features.begin(), features.end(),
                                     [featureCount](std::uint32_t feature) { return feature < featureCount; });
    // Example: 1000 chosen of 10000 gives 16000 ≥ 10000, so the sweep runs; any index at or past
    // featureCount would fall outside the flags, so std::sort handles it.
    if (!inRange || features.size() < 64 || features.size() * 16 < featureCount) {
        std::sort(features.begin(), features.end());
        return;
    }
    std::vector<bool> chosen(featureCount, false);
    for (const std::uint32_t feature : features)
        chosen[feature] = true;
    // The sweep rebuilds the list in index order, each marked index once.
    features.clear();
    for (std::size_t i = 0; i < featureCount; ++i) {
        if (chosen[i])
            features.push_back(static_cast<std::uint32_t>(i));
    }
}

} // namespace formloom
