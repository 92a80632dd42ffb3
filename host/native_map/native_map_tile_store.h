#pragma once
// A bounded map from tile keys to tiles that remembers the order keys came in, so that a
// full store gives up its oldest entry first. Setting a present key replaces its value in
// place; the caller holds whatever lock guards it.
#include <QHash>
#include <QString>

#include <list>
#include <utility>

namespace formloom {

template <typename Value>
class NativeMapTileStore {
public:
    explicit NativeMapTileStore(std::size_t capacity) : capacity_(capacity) {}

    // Stores `value` under `key`; when the key is new and the store is full, the oldest
    // entry goes first.
    void insert(const QString& key, Value value)
    {
        if (const auto found = index_.find(key); found != index_.end()) {
            found.value()->second = std::move(value);
            return;
        }
        if (entries_.size() >= capacity_ && !entries_.empty()) {
            index_.remove(entries_.front().first);
            entries_.pop_front();
        }
        entries_.emplace_back(key, std::move(value));
        index_.insert(key, std::prev(entries_.end()));
    }
    // The value under `key`, or nullptr.
    const Value* find(const QString& key) const
    {
        const auto found = index_.constFind(key);
        return found == index_.constEnd() ? nullptr : &found.value()->second;
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear()
    {
        entries_.clear();
        index_.clear();
    }
    // Removes and returns every entry, oldest first.
    std::list<std::pair<QString, Value>> takeAll()
    {
        index_.clear();
        return std::exchange(entries_, {});
    }

private:
    std::size_t capacity_;
    std::list<std::pair<QString, Value>> entries_;
    QHash<QString, typename std::list<std::pair<QString, Value>>::iterator> index_;
};

} // namespace formloom
