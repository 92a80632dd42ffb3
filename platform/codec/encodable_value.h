#pragma once
// The values that travel over method channels: the kinds the engine's standard method
// encoding can carry (null, bool, 32- and 64-bit integers, double, text, byte list,
// typed lists, list and map).
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace formloom::platform {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;

// A map that keeps its entries in insertion order, as the channel's other end sent them.
// Keys may be any value; lookups by text key serve the usual case of named arguments.
class EncodableMap {
public:
    using Entry = std::pair<EncodableValue, EncodableValue>;

    EncodableMap() = default;
    EncodableMap(std::initializer_list<Entry> entries);

    // Appends an entry; an equal key already present is replaced in place.
    void insert(EncodableValue key, EncodableValue value);
    // The value stored under the text key, or nullptr when there is none.
    const EncodableValue* find(const QString& key) const;

    // Member bodies that need EncodableValue complete follow its definition below.
    const std::vector<Entry>& entries() const;
    std::size_t size() const;
    bool empty() const;
    // Reserves room for `count` entries (decoders check the count against the input first).
    void reserve(std::size_t count);
    // Appends an entry without looking for an equal key (decoders keep what was sent).
    void appendUnchecked(EncodableValue key, EncodableValue value);

    bool operator==(const EncodableMap& other) const;

private:
    std::vector<Entry> entries_;
};

class EncodableValue {
public:
    using Storage =
        std::variant<std::monostate, bool, int32_t, int64_t, double, QString, QByteArray, std::vector<int32_t>,
                     std::vector<int64_t>, std::vector<float>, std::vector<double>, EncodableList, EncodableMap>;

    EncodableValue() = default;
    EncodableValue(std::nullptr_t) {}
    EncodableValue(bool value) : storage_(value) {}
    EncodableValue(int32_t value) : storage_(value) {}
    EncodableValue(int64_t value) : storage_(value) {}
    EncodableValue(long long value) : storage_(static_cast<int64_t>(value)) {}
    EncodableValue(double value) : storage_(value) {}
    EncodableValue(const char* utf8) : storage_(QString::fromUtf8(utf8)) {}
    EncodableValue(QString value) : storage_(std::move(value)) {}
    EncodableValue(QByteArray bytes) : storage_(std::move(bytes)) {}
    EncodableValue(std::vector<int32_t> values) : storage_(std::move(values)) {}
    EncodableValue(std::vector<int64_t> values) : storage_(std::move(values)) {}
    EncodableValue(std::vector<float> values) : storage_(std::move(values)) {}
    EncodableValue(std::vector<double> values) : storage_(std::move(values)) {}
    EncodableValue(EncodableList values) : storage_(std::move(values)) {}
    EncodableValue(EncodableMap values) : storage_(std::move(values)) {}

    // True when the value is null.
    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    // True when the value holds exactly the kind T (int32_t and int64_t are different kinds).
    template <class T>
    bool is() const
    {
        return std::holds_alternative<T>(storage_);
    }
    // The value as kind T, or nullptr when it holds another kind.
    template <class T>
    const T* get() const
    {
        return std::get_if<T>(&storage_);
    }

    // The value of a 32- or 64-bit integer, or nullopt for any other kind.
    std::optional<int64_t> integer() const
    {
        if (const auto* v = get<int32_t>())
            return *v;
        if (const auto* v = get<int64_t>())
            return *v;
        return std::nullopt;
    }

    const Storage& storage() const { return storage_; }
    bool operator==(const EncodableValue& other) const { return storage_ == other.storage_; }

private:
    Storage storage_;
};

inline const std::vector<EncodableMap::Entry>& EncodableMap::entries() const
{
    return entries_;
}

inline std::size_t EncodableMap::size() const
{
    return entries_.size();
}

inline bool EncodableMap::empty() const
{
    return entries_.empty();
}

inline void EncodableMap::reserve(std::size_t count)
{
    entries_.reserve(count);
}

} // namespace formloom::platform
