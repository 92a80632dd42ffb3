#pragma once
// A map from text keys to values that iterates in the order keys were first inserted.
// Setting an existing key replaces its value in place. Look-ups are hashed, and every
// entry keeps a stable index that callers can use for tables of their own.
#include <QHash>
#include <QString>

#include <utility>
#include <vector>

namespace formloom {

template <typename Value>
class OrderedHashMap {
public:
    using Entry = std::pair<QString, Value>;

    // Sets `key` to `value`, keeping the key's position when it is already present.
    void insert(const QString& key, Value value)
    {
        const auto found = index_.constFind(key);
        if (found != index_.constEnd()) {
            entries_[static_cast<size_t>(found.value())].second = std::move(value);
            return;
        }
        index_.insert(key, static_cast<qsizetype>(entries_.size()));
        entries_.emplace_back(key, std::move(value));
    }

    // The index of `key`'s entry, or -1 when absent.
    qsizetype indexOf(const QString& key) const { return index_.value(key, -1); }
    // The value under `key`, or nullptr when absent.
    const Value* value(const QString& key) const
    {
        const qsizetype at = indexOf(key);
        return at < 0 ? nullptr : &entries_[static_cast<size_t>(at)].second;
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    // The entry at `index` (0 <= index < size()).
    const Entry& entryAt(qsizetype index) const { return entries_[static_cast<size_t>(index)]; }
    // The value of the entry at `index`, to change in place (0 <= index < size()).
    Value& valueAt(qsizetype index) { return entries_[static_cast<size_t>(index)].second; }

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    bool isEmpty() const { return entries_.empty(); }
    void reserve(qsizetype count)
    {
        entries_.reserve(static_cast<size_t>(count));
        index_.reserve(count);
    }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
    QHash<QString, qsizetype> index_;
};

} // namespace formloom
