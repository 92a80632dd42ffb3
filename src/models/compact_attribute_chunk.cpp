/*
 * Builds chunks in memory the caller provides, registers the name lists their maps use, and
 * appends compact values one after another behind the chunk header.
 */
#include "models/compact_attribute_chunk.h"

#include <new>
#include <stdexcept>

namespace formloom {

CompactAttributeChunk* CompactAttributeChunk::makeAt(void* memory, std::size_t values)
{
    // The alignment test is what lets holding() find a chunk by masking the low bits of a value's
    // address.
    if (values == 0 || values > largestCapacity() || reinterpret_cast<std::uintptr_t>(memory) % kBytes != 0)
        throw std::invalid_argument("attribute chunk size or place out of range");
    return new (memory) CompactAttributeChunk(values);
}

void CompactAttributeChunk::end(CompactAttributeChunk* chunk) noexcept
{
    chunk->~CompactAttributeChunk();
}

CompactAttributeChunk::~CompactAttributeChunk()
{
    // Only the first used_ slots were ever constructed, so only they are destroyed.
    for (std::size_t i = 0; i < used_; ++i)
        values()[i].~CompactAttributeValue();
}

int CompactAttributeChunk::nameListOf(const MapAttributeNames& names)
{
    for (std::size_t i = 0; i < nameLists_; ++i) {
        if (names_[i].sharesWith(names))
            return int(i);
    }
    if (nameLists_ == kNameLists)
        return -1;
    names_[nameLists_] = names;
    return int(nameLists_++);
}

const CompactAttributeValue* CompactAttributeChunk::add(std::span<const MapAttributeValue> values,
                                                        Latin1TextBlocks& latin1)
{
    if (values.size() > room())
        throw std::logic_error("attribute chunk overfilled");
    CompactAttributeValue* const first = this->values() + used_;
    for (const MapAttributeValue& value : values) {
        // used_ grows after each value is built, so if a constructor throws, the destructor ends
        // exactly the values already made.
        new (this->values() + used_) CompactAttributeValue(value, &latin1);
        ++used_;
    }
    return first;
}

} // namespace formloom
