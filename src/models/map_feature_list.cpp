#include "models/map_feature_list.h"

namespace formloom {

MapFeatureList::MapFeatureList(std::vector<MapFeaturePointer> features)
    : list_(std::make_shared<const std::vector<MapFeaturePointer>>(std::move(features)))
{}

MapFeatureList::MapFeatureList(std::initializer_list<MapFeaturePointer> features)
    : MapFeatureList(std::vector<MapFeaturePointer>(features))
{}

const std::vector<MapFeaturePointer>& MapFeatureList::emptyItems()
{
    // A constant: the one empty list every list without features reads.
    static const std::vector<MapFeaturePointer> empty;
    return empty;
}

} // namespace formloom
