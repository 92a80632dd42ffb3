#pragma once
// A layer's features: one immutable list shared by every copy of the layer, so copying a
// layer costs the same whatever its size. It reads like a const vector; a new list is made
// from a vector (moved in) and replaces the old one whole.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace formloom {

class CompiledMapFeature;

using MapFeaturePointer = std::shared_ptr<const CompiledMapFeature>;

class MapFeatureList {
public:
    using value_type = MapFeaturePointer;
    using const_iterator = std::vector<MapFeaturePointer>::const_iterator;
    using iterator = const_iterator;
    using size_type = std::size_t;

    // No features.
    MapFeatureList() = default;
    // Takes the features over; they are never changed afterwards.
    MapFeatureList(std::vector<MapFeaturePointer> features);
    MapFeatureList(std::initializer_list<MapFeaturePointer> features);

    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    std::size_t size() const { return items().size(); }
    bool empty() const { return items().empty(); }
    const MapFeaturePointer& operator[](std::size_t index) const { return items()[index]; }
    // Throws std::out_of_range past the end.
    const MapFeaturePointer& at(std::size_t index) const { return items().at(index); }
    const MapFeaturePointer& front() const { return items().front(); }
    const MapFeaturePointer& back() const { return items().back(); }

    // The features as a vector (shared, never changed).
    const std::vector<MapFeaturePointer>& items() const { return list_ ? *list_ : emptyItems(); }

    // Whether both are the very same list (copies of one another), not merely equal content.
    bool isSameList(const MapFeatureList& other) const { return list_ == other.list_; }

private:
    static const std::vector<MapFeaturePointer>& emptyItems();

    std::shared_ptr<const std::vector<MapFeaturePointer>> list_;
};

} // namespace formloom
