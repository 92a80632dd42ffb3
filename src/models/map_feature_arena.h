#pragma once
// Storage for a run of features made together (a range of a layer read from a package): the
// features and their attribute values sit in a few large blocks instead of an allocation
// each, and every feature pointer handed out shares the ownership of the whole arena, so
// the features live as long as any of them is held.
#include "models/compact_attribute_chunk.h"
#include "models/latin1_text_blocks.h"
#include "models/map_compiler_models.h"
#include "models/shared_text_blocks.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace formloom {

class MapFeatureArena : public std::enable_shared_from_this<MapFeatureArena> {
public:
    // An arena with room for `capacity` features. Not thread-safe: one thread fills it.
    static std::shared_ptr<MapFeatureArena> create(std::size_t capacity);
    ~MapFeatureArena();
    MapFeatureArena(const MapFeatureArena&) = delete;
    MapFeatureArena& operator=(const MapFeatureArena&) = delete;

    std::size_t capacity() const { return capacity_; }

    // Takes `values` (one per name) into the arena, in their compact form, and returns a map
    // that reads them there; it is meant for a feature of this arena (a copy of it has values
    // of its own).
    MapAttributes attributes(const MapAttributeNames& names, std::span<const MapAttributeValue> values);

    // A text value for a feature of this arena (read as jsonString reads it). One of Latin-1
    // characters is a string of its own, as the compact value keeps a copy of those, a byte
    // each; any other has its characters in the arena's text blocks (a copy kept after the
    // arena is gone stays valid; see SharedTextBlocks).
    QString text(std::string_view utf8);

    // Makes the feature of `slot` (below the capacity, each slot once).
    void emplace(std::size_t slot, std::int64_t id, MapGeometry geometry, MapAttributes attributes);

    // Gives the feature made at `slot` another id, before any pointer to it is handed out.
    void renumber(std::size_t slot, std::int64_t id);

    // The feature made at `slot`, as a pointer that keeps the arena alive.
    MapFeaturePointer feature(std::size_t slot);

    // How many of the maps made had to keep their values on their own (an allocation each)
    // instead of in the arena's chunks.
    std::size_t separateMaps() const { return separateMaps_; }

private:
    explicit MapFeatureArena(std::size_t capacity);

    const std::size_t capacity_;
    const std::uint64_t firstSerial_;
    CompiledMapFeature* features_ = nullptr;
    std::vector<bool> made_;
    // Starts a chunk for `values` values with room for those of the features to come.
    CompactAttributeChunk* startChunk(std::size_t values);
    // Whether `names`, which the newest chunk has no list for, has come often enough since
    // that chunk started to be worth a chunk of its own.
    bool repeatsEnough(const MapAttributeNames& names);

    // Attribute values in chunks that never move once made, the newest last. Chunks are cut
    // from slabs of a few, so that their alignment costs little.
    std::vector<CompactAttributeChunk*> valueChunks_;
    std::vector<void*> slabs_;
    char* spareChunks_ = nullptr; // chunks of the newest slab not yet started
    std::size_t spareCount_ = 0;
    std::size_t spareCapacity_ = 0; // values each of them holds
    std::size_t attributed_ = 0; // maps made with values
    std::size_t separateMaps_ = 0;
    // The name lists turned away by the newest chunk, with how often each came.
    struct TurnedAway {
        MapAttributeNames names;
        std::size_t times = 0;
    };
    TurnedAway turnedAway_[CompactAttributeChunk::kNameLists + 1];
    SharedTextBlocks texts_;
    // The long Latin-1 texts of the values, which read them there (and not when they end).
    Latin1TextBlocks latin1_;
};

} // namespace formloom
