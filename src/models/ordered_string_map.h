#pragma once
// A map from text to text that keeps the order in which keys were first inserted.
// Setting an existing key replaces its value in place. Sized for the handful of entries
// a field's option list holds, so lookups are linear.
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace formloom {

class OrderedStringMap {
public:
    using Entry = std::pair<QString, QString>;

    // The value under `key`, or empty.
    std::optional<QString> value(const QString& key) const
    {
        for (const Entry& entry : entries_)
            if (entry.first == key)
                return entry.second;
        return std::nullopt;
    }
    bool contains(const QString& key) const { return value(key).has_value(); }

    // Sets `key` to `value`, keeping the key's position when it is already present.
    void insert(const QString& key, const QString& value)
    {
        for (Entry& entry : entries_) {
            if (entry.first == key) {
                entry.second = value;
                return;
            }
        }
        entries_.emplace_back(key, value);
    }

    // Removes `key`; returns whether it was present.
    bool remove(const QString& key)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == key) {
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    void clear() { entries_.clear(); }
    bool isEmpty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    friend bool operator==(const OrderedStringMap&, const OrderedStringMap&) = default;

private:
    std::vector<Entry> entries_;
};

} // namespace formloom
