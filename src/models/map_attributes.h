#pragma once
// The attribute values of one map feature, in the order they were added.
#include "core/json_writer.h"

#include <QString>
#include <QStringView>

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace formloom {

// Nothing (null), a boolean, an integer, a floating-point number or a text.
using MapAttributeValue = std::variant<std::monostate, bool, std::int64_t, double, QString>;

// Writes one attribute value. Throws JsonWriteError for a number that is not finite.
void writeAttributeValue(JsonWriter& out, const MapAttributeValue& value);

// Hands out one shared copy of each attribute name, so the many features of a layer do
// not each hold their own copies of the same names. Not thread-safe; one per reader.
class AttributeNamePool {
public:
    // The pooled name for UTF-8 bytes.
    const QString& intern(std::string_view utf8);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    std::unordered_map<std::string, QString, Hash, std::equal_to<>> names_;
};

class MapAttributes {
public:
    struct Entry {
        QString name;
        MapAttributeValue value;
    };

    // Sets `name` to `value`: replaces the value in place when the name is present,
    // else appends the pair.
    void set(QString name, MapAttributeValue value);
    // Appends a pair whose name the caller knows to be new.
    void append(QString name, MapAttributeValue value) { entries_.push_back({std::move(name), std::move(value)}); }
    void reserve(std::size_t count) { entries_.reserve(count); }

    // The value of `name`, or nullptr when absent.
    const MapAttributeValue* find(QStringView name) const;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Entry& operator[](std::size_t index) const { return entries_[index]; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    // Writes the map in insertion order. Throws JsonWriteError for a number that is not finite.
    void toJson(JsonWriter& out) const;

    // Reads a JSON object; an empty map for any other value. A repeated key keeps its first
    // position and its last value. Lists and objects become their text (jsonValueText), and
    // an integer beyond the 64-bit signed range a floating-point number. Names are shared
    // through `names` when given.
    static MapAttributes fromJson(const rapidjson::Value& object, AttributeNamePool* names = nullptr);

private:
    std::vector<Entry> entries_;
};

} // namespace formloom
