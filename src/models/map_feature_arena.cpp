#include "models/map_feature_arena.h"

#include "core/json_reader.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace formloom {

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
    for (CompactAttributeChunk* chunk : valueChunks_)
        CompactAttributeChunk::end(chunk);
    for (void* slab : slabs_)
        ::operator delete(slab, std::align_val_t(CompactAttributeChunk::kBytes));
}

MapAttributes MapFeatureArena::attributes(const MapAttributeNames& names, std::span<const MapAttributeValue> values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("attribute names and values must pair up");
    if (values.empty())
        return MapAttributes();
    CompactAttributeChunk* chunk = valueChunks_.empty() ? nullptr : valueChunks_.back();
    const bool fits = chunk != nullptr && chunk->room() >= values.size();
    int nameList = fits ? chunk->nameListOf(names) : -1;
    // More values than a chunk holds, or names that change too often to fill chunks (the
    // newest has no list left for them while three quarters of it are empty, and they have
    // not come often since it started): a map of its own.
    const bool namesChurn =
        nameList < 0 && fits && 4 * chunk->room() > 3 * chunk->capacity() && !repeatsEnough(names);
    if (values.size() > CompactAttributeChunk::largestCapacity() || namesChurn) {
        ++separateMaps_;
        return MapAttributes(names, std::vector<MapAttributeValue>(values.begin(), values.end()));
    }
    if (nameList < 0) {
        chunk = startChunk(values.size());
        nameList = chunk->nameListOf(names);
    }
    ++attributed_;
    return MapAttributes::borrowing(chunk->add(values, latin1_), nameList);
}

bool MapFeatureArena::repeatsEnough(const MapAttributeNames& names)
{
    // A list that comes back a few times is a run or one of a few in turn, which fills a
    // chunk; one seen once or twice (a new list for each feature) is not.
    constexpr std::size_t kTimesForChunk = 4;
    TurnedAway* rarest = &turnedAway_[0];
    for (TurnedAway& entry : turnedAway_) {
        if (entry.times > 0 && entry.names.sharesWith(names))
            return ++entry.times >= kTimesForChunk;
        if (entry.times < rarest->times)
            rarest = &entry;
    }
    *rarest = TurnedAway{names, 1};
    return false;
}

CompactAttributeChunk* MapFeatureArena::startChunk(std::size_t values)
{
    for (TurnedAway& entry : turnedAway_)
        entry = TurnedAway{};
    constexpr std::size_t kChunkBytes = CompactAttributeChunk::kBytes;
    constexpr std::size_t kLargest = CompactAttributeChunk::largestCapacity();
    constexpr std::size_t kChunksPerSlab = 16;
    valueChunks_.reserve(valueChunks_.size() + 1);
    if (spareCount_ == 0) {
        // Sized for the features still to come with as many values, so a small arena takes
        // little more than its values: one chunk of their size, or several of the largest.
        const std::size_t toCome = capacity_ > attributed_ ? capacity_ - attributed_ : 1;
        const std::size_t wanted = std::max(values, toCome * values);
        const std::size_t chunks = std::min(kChunksPerSlab, (wanted + kLargest - 1) / kLargest);
        spareCapacity_ = chunks > 1 ? kLargest : wanted;
        const std::size_t bytes = chunks > 1 ? chunks * kChunkBytes : CompactAttributeChunk::bytesFor(wanted);
        slabs_.reserve(slabs_.size() + 1);
        spareChunks_ = static_cast<char*>(::operator new(bytes, std::align_val_t(kChunkBytes)));
        slabs_.push_back(spareChunks_);
        spareCount_ = chunks;
    }
    CompactAttributeChunk* chunk = CompactAttributeChunk::makeAt(spareChunks_, spareCapacity_);
    spareChunks_ += kChunkBytes;
    --spareCount_;
    valueChunks_.push_back(chunk);
    return chunk;
}

QString MapFeatureArena::text(std::string_view utf8)
{
    // Latin-1 in UTF-8: ASCII bytes, and two-byte sequences led by 0xC2 or 0xC3. Anything else
    // (other characters, a byte order mark, a broken sequence) goes the general way.
    if (utf8.empty())
        return texts_.fromUtf8(utf8);
    bool ascii = true;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80)
            continue;
        ascii = false;
        const bool pair = (byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size() &&
                          (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80;
        if (!pair)
            return texts_.fromUtf8(utf8);
        ++i;
    }
    return ascii ? QString::fromLatin1(utf8.data(), qsizetype(utf8.size())) : jsonString(utf8);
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
