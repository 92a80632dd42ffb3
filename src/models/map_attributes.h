#pragma once
// The attribute values of one map feature, in the order of their names.
//
// The names sit in a list shared by every feature that has the same names (usually all
// features of a layer), so a feature holds only its values.
#include "core/json_writer.h"

#include <QExplicitlySharedDataPointer>
#include <QString>
#include <QStringView>

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace formloom {

class CompactAttributeValue;

// Nothing (null), a boolean, an integer, a floating-point number or a text.
using MapAttributeValue = std::variant<std::monostate, bool, std::int64_t, double, QString>;

// Writes one attribute value. Throws JsonWriteError for a number that is not finite.
void writeAttributeValue(JsonWriter& out, const MapAttributeValue& value);

// An immutable list of distinct attribute names, shared by the features that have them.
class MapAttributeNames {
public:
    MapAttributeNames() = default;
    // Throws std::invalid_argument when a name repeats.
    explicit MapAttributeNames(std::vector<QString> names);

    std::size_t size() const { return shared_ ? shared_->names.size() : 0; }
    const QString& operator[](std::size_t index) const { return shared_->names[index]; }
    // The position of `name`, or -1 when absent.
    std::ptrdiff_t indexOf(QStringView name) const;
    // Whether both hold the very same list.
    bool sharesWith(const MapAttributeNames& other) const { return shared_ == other.shared_; }

private:
    // The list with its count of holders: one pointer per holder, as every feature holds one.
    // Never changed once made, so copies share it and none ever detaches.
    struct Shared : QSharedData {
        std::vector<QString> names;
    };

    QExplicitlySharedDataPointer<const Shared> shared_;
};

// Hands consecutive JSON objects with the same keys one shared name list. One per reader;
// not thread-safe.
class AttributeNamePool {
public:
    // The names of the JSON object's keys in order, repeated keys once (first position).
    MapAttributeNames namesOf(const rapidjson::Value& object);

private:
    MapAttributeNames last_;
    std::vector<std::string> lastKeys_;
};

// The attribute values of one feature with their names, in one pointer: to a block of
// names and values of its own, or to compact values in an arena's chunk, whose names the
// chunk holds.
class MapAttributes {
public:
    MapAttributes() = default;
    // `values[i]` belongs to `names[i]`. Throws std::invalid_argument when the counts differ.
    MapAttributes(MapAttributeNames names, std::vector<MapAttributeValue> values);
    MapAttributes(const MapAttributes& other);
    MapAttributes& operator=(const MapAttributes& other);
    MapAttributes(MapAttributes&& other) noexcept : values_(std::exchange(other.values_, 0)) {}
    MapAttributes& operator=(MapAttributes&& other) noexcept;
    ~MapAttributes() { release(); }

    // Sets `name` to `value`: replaces the value in place when the name is present, else
    // appends the pair (giving this map a name list of its own).
    void set(const QString& name, MapAttributeValue value);

    // The value of `name`, or nothing when absent.
    std::optional<MapAttributeValue> find(QStringView name) const;

    std::size_t size() const { return names().size(); }
    bool empty() const { return values_ == 0; }
    const MapAttributeNames& names() const;
    const QString& name(std::size_t index) const { return names()[index]; }
    // The value at `index` (a text a compact value keeps as a share of its string is that string).
    MapAttributeValue value(std::size_t index) const;

    // Writes the map in order. Throws JsonWriteError for a number that is not finite.
    void toJson(JsonWriter& out) const;

    // Reads a JSON object; an empty map for any other value. A repeated key keeps its first
    // position and its last value. Lists and objects become their text (jsonValueText), and
    // an integer beyond the 64-bit signed range a floating-point number. With `pool`,
    // objects with the same keys share one name list.
    static MapAttributes fromJson(const rapidjson::Value& object, AttributeNamePool* pool = nullptr);

private:
    friend class MapFeatureArena;
    struct Owned;

    // A map over compact values in a chunk (those of the chunk's name list `nameList`), for as
    // long as the chunk lives; a copy of it has values of its own.
    static MapAttributes borrowing(const CompactAttributeValue* values, int nameList);

    Owned* owned() const { return reinterpret_cast<Owned*>(values_); }
    const CompactAttributeValue* borrowedValues() const
    {
        return reinterpret_cast<const CompactAttributeValue*>(values_ & ~kBorrowedBits);
    }
    bool owns() const { return (values_ & kBorrowed) == 0; }
    void release() noexcept;

    static constexpr std::uintptr_t kBorrowed = 1;
    // With kBorrowed: the index of the chunk's name list in the next three bits.
    static constexpr std::uintptr_t kBorrowedBits = 0xF;

    // Nothing (no names, no values); an Owned block of the map's own; or, with the kBorrowed
    // bit set, compact values it does not own.
    std::uintptr_t values_ = 0;
};

} // namespace formloom
