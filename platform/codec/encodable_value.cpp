/*
 * Keeps the map as a plain vector of entries searched linearly, so order is preserved and equality
 * compares entries in order. Two maps with the same entries in different orders are unequal.
 */
#include "platform/codec/encodable_value.h"

namespace formloom::platform {

EncodableMap::EncodableMap(std::initializer_list<Entry> entries)
{
    // Goes through insert, so a key repeated in the list keeps its first position and its last
    // value.
    for (const Entry& entry : entries)
        insert(entry.first, entry.second);
}

void EncodableMap::insert(EncodableValue key, EncodableValue value)
{
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.emplace_back(std::move(key), std::move(value));
}

void EncodableMap::appendUnchecked(EncodableValue key, EncodableValue value)
{
    entries_.emplace_back(std::move(key), std::move(value));
}

const EncodableValue* EncodableMap::find(const QString& key) const
{
    for (const Entry& entry : entries_) {
        const QString* text = entry.first.get<QString>();
        if (text && *text == key)
            return &entry.second;
    }
    return nullptr;
}

bool EncodableMap::operator==(const EncodableMap& other) const
{
    return entries_ == other.entries_;
}

} // namespace formloom::platform
