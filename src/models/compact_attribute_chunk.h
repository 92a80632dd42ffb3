#pragma once
// A block of compact attribute values for the features of an arena, placed at an address that
// is a multiple of its largest size, with the few name lists that its maps use at its start.
// A map whose values sit in a chunk then needs a single pointer: the chunk, and so its names,
// are found from the address of its values.
#include "models/compact_attribute_value.h"
#include "models/map_attributes.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace formloom {

class CompactAttributeChunk {
public:
    // The alignment of every chunk and the most it takes.
    static constexpr std::size_t kBytes = 64 * 1024;
    // Name lists per chunk: their index fits the three bits a value pointer leaves free.
    static constexpr std::size_t kNameLists = 7;

    // The bytes of a chunk with room for `values` values (1 to largestCapacity()).
    static std::size_t bytesFor(std::size_t values) { return sizeof(CompactAttributeChunk) + values * kValueBytes; }
    // Makes a chunk with room for `values` values in `memory`, which starts at a multiple of
    // kBytes and holds bytesFor(values).
    static CompactAttributeChunk* makeAt(void* memory, std::size_t values);
    // Ends the chunk and the values in it; its memory is the caller's again.
    static void end(CompactAttributeChunk* chunk) noexcept;
    static constexpr std::size_t largestCapacity() { return (kBytes - sizeof(CompactAttributeChunk)) / kValueBytes; }

    // The chunk that holds the value at `value`.
    static const CompactAttributeChunk& holding(const CompactAttributeValue* value)
    {
        return *reinterpret_cast<const CompactAttributeChunk*>(reinterpret_cast<std::uintptr_t>(value) &
                                                               ~std::uintptr_t(kBytes - 1));
    }

    // Values the chunk holds at most, and those it still has room for.
    std::size_t capacity() const { return capacity_; }
    std::size_t room() const { return capacity_ - used_; }
    // The index of `names` among the chunk's lists, added when new and there is room; -1 when
    // the chunk has no room for another list.
    int nameListOf(const MapAttributeNames& names);
    const MapAttributeNames& nameList(std::size_t index) const { return names_[index]; }
    // Stores `values` compactly, side by side (within room()), and returns the first; their
    // long Latin-1 texts go into `latin1`, which must outlive the chunk.
    const CompactAttributeValue* add(std::span<const MapAttributeValue> values, Latin1TextBlocks& latin1);

private:
    static constexpr std::size_t kValueBytes = sizeof(CompactAttributeValue);

    explicit CompactAttributeChunk(std::size_t capacity) : capacity_(capacity) {}
    ~CompactAttributeChunk();
    CompactAttributeValue* values() { return reinterpret_cast<CompactAttributeValue*>(this + 1); }

    MapAttributeNames names_[kNameLists];
    std::size_t nameLists_ = 0;
    std::size_t used_ = 0;
    const std::size_t capacity_;
};

// Values start at multiples of 16 bytes, leaving four bits of their address free.
static_assert(sizeof(CompactAttributeChunk) % 16 == 0 && sizeof(CompactAttributeValue) == 16);

} // namespace formloom
