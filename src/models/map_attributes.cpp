/*
 * Reads attribute maps from JSON objects and writes them back. Each map is stored in one word,
 * values_, which either points at a heap block owning its names and values or, when tagged as
 * borrowed, points at compact values in a chunk and carries the index of their name list. When a
 * pool is given, reading goes through AttributeNamePool::namesOf, so objects that follow one
 * another with the same keys share one MapAttributeNames. set() first turns a borrowed map into an
 * owned copy, so it writes only to owned blocks.
 */
#include "models/map_attributes.h"

#include "models/compact_attribute_chunk.h"
#include "models/compact_attribute_value.h"

#include "core/decoded_json.h"
#include "core/json_reader.h"

#include <QSet>

#include <memory>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace formloom {

namespace {

MapAttributeValue valueFromJson(const rapidjson::Value& value)
{
    switch (value.GetType()) {
    case rapidjson::kNullType:
        return std::monostate{};
    case rapidjson::kFalseType:
        return false;
    case rapidjson::kTrueType:
        return true;
    case rapidjson::kStringType:
        return jsonString(value);
    case rapidjson::kNumberType:
        // Numbers that fit in an int64 stay exact; any other number, including a large unsigned
        // one, becomes a double.
        if (value.IsInt64())
            return value.GetInt64();
        return value.GetDouble();
    case rapidjson::kArrayType:
    case rapidjson::kObjectType:
        break;
    }
    // Arrays and objects have no alternative of their own, so they are kept as text.
    return jsonValueText(value);
}

// The names of an object's distinct keys.
MapAttributeNames namesOfKeys(const rapidjson::Value& object, const std::vector<DecodedMember>& members)
{
    std::vector<QString> names;
    names.reserve(members.size());
    for (const DecodedMember& member : members)
        names.push_back(jsonString(object.MemberBegin()[member.nameIndex].name));
    return MapAttributeNames(std::move(names));
}

} // namespace

void writeAttributeValue(JsonWriter& out, const MapAttributeValue& value)
{
    std::visit(
        [&out](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                out.null();
            else if constexpr (std::is_same_v<T, bool>)
                out.boolean(v);
            else if constexpr (std::is_same_v<T, std::int64_t>)
                out.integer(v);
            else if constexpr (std::is_same_v<T, double>)
                out.number(v);
            else
                out.string(v);
        },
        value);
}

MapAttributeNames::MapAttributeNames(std::vector<QString> names)
{
    // Up to 32 names are checked by comparing every pair; beyond that a hash set is used, so 40
    // names take 40 lookups instead of 780 comparisons.
    if (names.size() <= 32) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (names[i] == names[j])
                    throw std::invalid_argument("attribute names must be distinct");
            }
        }
    } else {
        QSet<QString> seen;
        seen.reserve(static_cast<qsizetype>(names.size()));
        for (const QString& name : names) {
            if (seen.contains(name))
                throw std::invalid_argument("attribute names must be distinct");
            seen.insert(name);
        }
    }
    auto* const shared = new Shared;
    shared->names = std::move(names);
    shared_.reset(shared);
}

std::ptrdiff_t MapAttributeNames::indexOf(QStringView name) const
{
    // A linear search with exact, case-sensitive comparison; because names are distinct, at most
    // one can match.
    for (std::size_t i = 0; i < size(); ++i) {
        if (shared_->names[i] == name)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

MapAttributeNames AttributeNamePool::namesOf(const rapidjson::Value& object)
{
    if (!object.IsObject())
        return {};
    const auto members = object.GetObject();
    // The fast path compares the keys one by one with those of the last object; the same count and
    // order returns the shared names without decoding.
    bool same = members.MemberCount() == lastKeys_.size();
    for (rapidjson::SizeType i = 0; same && i < members.MemberCount(); ++i)
        same = jsonKey(members.begin()[i].name) == lastKeys_[i];
    if (same)
        return last_;
    // lastKeys_ holds only the distinct keys, so an object with a repeated key never matches their
    // count and is decoded again each time.
    const std::vector<DecodedMember> decoded = decodedMembers(object);
    last_ = namesOfKeys(object, decoded);
    lastKeys_.clear();
    for (const DecodedMember& member : decoded)
        lastKeys_.emplace_back(jsonKey(members.begin()[member.nameIndex].name));
    return last_;
}

// The names and values of a map of its own, in one block: the values follow the names.
struct MapAttributes::Owned {
    MapAttributeNames names;

    // The values sit right after the Owned header in the same allocation, which the static_assert
    // in make keeps aligned for them.
    MapAttributeValue* values() { return reinterpret_cast<MapAttributeValue*>(this + 1); }

    // A block for `names` (at least one) with every value null.
    static Owned* make(MapAttributeNames names)
    {
        static_assert(sizeof(Owned) % alignof(MapAttributeValue) == 0);
        const std::size_t count = names.size();
        // One allocation holds the header and every value: for 3 names, sizeof(Owned) + 3 *
        // sizeof(MapAttributeValue) bytes.
        void* memory = ::operator new(sizeof(Owned) + count * sizeof(MapAttributeValue));
        Owned* block = new (memory) Owned{std::move(names)};
        // The values are constructed here so that callers can assign into them afterwards.
        std::uninitialized_default_construct_n(block->values(), count);
        return block;
    }

    static void destroy(Owned* block) noexcept
    {
        // The value count is read from names, so the values must be destroyed before the header
        // that holds the names.
        std::destroy_n(block->values(), block->names.size());
        block->~Owned();
        ::operator delete(static_cast<void*>(block));
    }
};

MapAttributes::MapAttributes(MapAttributeNames names, std::vector<MapAttributeValue> values)
{
    if (names.size() != values.size())
        throw std::invalid_argument("attribute names and values must pair up");
    // An empty map keeps values_ at 0 and allocates nothing; names() then returns the shared empty
    // list.
    if (values.empty())
        return;
    Owned* block = Owned::make(std::move(names));
    // This move-assigns into the values that make() already constructed.
    std::move(values.begin(), values.end(), block->values());
    values_ = reinterpret_cast<std::uintptr_t>(block);
}

MapAttributes::MapAttributes(const MapAttributes& other)
{
    // Copying a borrowed map yields an owned one, with each value decoded from its compact form
    // into the new block.
    if (other.empty())
        return;
    Owned* block = Owned::make(other.names());
    for (std::size_t i = 0; i < block->names.size(); ++i)
        block->values()[i] = other.value(i);
    values_ = reinterpret_cast<std::uintptr_t>(block);
}

MapAttributes& MapAttributes::operator=(const MapAttributes& other)
{
    if (this != &other) {
        // Copying first and then moving leaves *this unchanged if the copy throws.
        MapAttributes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

MapAttributes& MapAttributes::operator=(MapAttributes&& other) noexcept
{
    if (this != &other) {
        release();
        // The source is left at 0, so its destructor releases nothing.
        values_ = std::exchange(other.values_, 0);
    }
    return *this;
}

void MapAttributes::release() noexcept
{
    // A borrowed map frees nothing, because the chunk holds its values.
    if (values_ != 0 && owns())
        Owned::destroy(owned());
    values_ = 0;
}

const MapAttributeNames& MapAttributes::names() const
{
    static const MapAttributeNames none;
    if (values_ == 0)
        return none;
    if (owns())
        return owned()->names;
    // The chunk is found by masking the address of the values, and the list index is read back
    // from the bits above the lowest.
    return CompactAttributeChunk::holding(borrowedValues()).nameList((values_ & kBorrowedBits) >> 1);
}

MapAttributeValue MapAttributes::value(std::size_t index) const
{
    return owns() ? owned()->values()[index] : borrowedValues()[index].value();
}

MapAttributes MapAttributes::borrowing(const CompactAttributeValue* values, int nameList)
{
    MapAttributes map;
    // The list index goes into the low bits that the 16-byte alignment of compact values leaves
    // zero: list 5 adds 5 << 1 = 10 to the address, plus the borrowed flag.
    map.values_ = reinterpret_cast<std::uintptr_t>(values) | (std::uintptr_t(nameList) << 1) | kBorrowed;
    return map;
}

void MapAttributes::set(const QString& name, MapAttributeValue value)
{
    const std::ptrdiff_t index = names().indexOf(name);
    if (index >= 0) {
        // A borrowed map is copied into its own block first, so the chunk's values stay unchanged.
        if (!owns())
            *this = MapAttributes(*this);
        owned()->values()[static_cast<std::size_t>(index)] = std::move(value);
        return;
    }
    // A new name grows the map: the names are copied into a block one larger, the old values are
    // moved if owned or decoded if borrowed, and the new value goes last.
    const std::size_t count = size();
    std::vector<QString> names;
    names.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(this->name(i));
    names.push_back(name);
    Owned* grown = Owned::make(MapAttributeNames(std::move(names)));
    for (std::size_t i = 0; i < count; ++i)
        grown->values()[i] = owns() ? std::move(owned()->values()[i]) : this->value(i);
    grown->values()[count] = std::move(value);
    // The old block is released only after the new one is filled, since the values above were read
    // from it.
    release();
    values_ = reinterpret_cast<std::uintptr_t>(grown);
}

std::optional<MapAttributeValue> MapAttributes::find(QStringView name) const
{
    const std::ptrdiff_t index = names().indexOf(name);
    if (index < 0)
        return std::nullopt;
    return value(static_cast<std::size_t>(index));
}

void MapAttributes::toJson(JsonWriter& out) const
{
    out.beginObject();
    const MapAttributeNames& names = this->names();
    for (std::size_t i = 0; i < names.size(); ++i) {
        out.key(names[i]);
        writeAttributeValue(out, value(i));
    }
    out.endObject();
}

MapAttributes MapAttributes::fromJson(const rapidjson::Value& object, AttributeNamePool* pool)
{
    if (!object.IsObject())
        return {};
    const auto members = object.GetObject().begin();
    std::vector<MapAttributeValue> values;
    MapAttributeNames names;
    if (pool != nullptr) {
        names = pool->namesOf(object);
        // As many names as members: no key repeats, so the values come in member order.
        if (names.size() == object.MemberCount()) {
            values.reserve(names.size());
            for (rapidjson::SizeType i = 0; i < object.MemberCount(); ++i)
                values.push_back(valueFromJson(members[i].value));
            return MapAttributes(std::move(names), std::move(values));
        }
    }
    // Without a pool, or when the pool's names do not match the member count, decodedMembers gives
    // one entry per distinct key, and valueIndex picks which member's value is kept.
    const std::vector<DecodedMember> decoded = decodedMembers(object);
    if (pool == nullptr)
        names = namesOfKeys(object, decoded);
    values.reserve(decoded.size());
    for (const DecodedMember& member : decoded)
        values.push_back(valueFromJson(members[member.valueIndex].value));
    return MapAttributes(std::move(names), std::move(values));
}

} // namespace formloom
