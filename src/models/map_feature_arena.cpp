#include "models/map_feature_arena.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace formloom {

namespace {

// Values per chunk: large enough that chunks are few, small enough that the last one of an
// arena wastes little.
constexpr std::size_t kValuesPerChunk = 4096;

} // namespace

std::shared_ptr<MapFeatureArena> MapFeatureArena::create(std::size_t capacity)
{
    return std::shared_ptr<MapFeatureArena>(new MapFeatureArena(capacity));
}

MapFeatureArena::MapFeatureArena(std::size_t capacity)
    : capacity_(capacity), firstSerial_(takeMapSerials(capacity)), made_(capacity, false)
{
    if (capacity > 0) {
        features_ = static_cast<CompiledMapFeature*>(
            ::operator new(capacity * sizeof(CompiledMapFeature), std::align_val_t(alignof(CompiledMapFeature))));
    }
}

MapFeatureArena::~MapFeatureArena()
{
    for (std::size_t i = 0; i < capacity_; ++i) {
        if (made_[i])
            features_[i].~CompiledMapFeature();
    }
    if (features_ != nullptr)
        ::operator delete(static_cast<void*>(features_), std::align_val_t(alignof(CompiledMapFeature)));
}

MapAttributes MapFeatureArena::attributes(MapAttributeNames names, std::span<const MapAttributeValue> values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("attribute names and values must pair up");
    if (values.empty())
        return MapAttributes::borrowing(std::move(names), nullptr);
    if (chunkUsed_ + values.size() > chunkSize_) {
        // Sized for the features still to come with as many values, so a small arena takes
        // little more than its values.
        const std::size_t toCome = capacity_ > attributed_ ? capacity_ - attributed_ : 1;
        chunkSize_ = std::max(values.size(), std::min(kValuesPerChunk, toCome * values.size()));
        valueChunks_.push_back(std::make_unique<CompactAttributeValue[]>(chunkSize_));
        chunkUsed_ = 0;
    }
    CompactAttributeValue* at = valueChunks_.back().get() + chunkUsed_;
    chunkUsed_ += values.size();
    ++attributed_;
    for (std::size_t i = 0; i < values.size(); ++i)
        at[i] = CompactAttributeValue(values[i]);
    return MapAttributes::borrowing(std::move(names), at);
}

void MapFeatureArena::emplace(std::size_t slot, std::int64_t id, MapGeometry geometry, MapAttributes attributes)
{
    if (slot >= capacity_ || made_[slot])
        throw std::logic_error("feature arena slot out of range or made twice");
    new (features_ + slot) CompiledMapFeature(id, firstSerial_ + slot, std::move(geometry), std::move(attributes));
    made_[slot] = true;
}

void MapFeatureArena::renumber(std::size_t slot, std::int64_t id)
{
    if (slot >= capacity_ || !made_[slot])
        throw std::logic_error("feature arena slot not made");
    features_[slot].id_ = id;
}

MapFeaturePointer MapFeatureArena::feature(std::size_t slot)
{
    if (slot >= capacity_ || !made_[slot])
        throw std::logic_error("feature arena slot not made");
    return MapFeaturePointer(shared_from_this(), features_ + slot);
}

} // namespace formloom
