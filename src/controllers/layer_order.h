#pragma once
// Moving a layer in the layer list as a drag in the layer panel reports it.
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace formloom {

// Moves the item at `from` to the insertion position `to`, counted before the item is
// taken out (so `to` is lowered by one when `from` < `to`); positions outside the list
// change nothing. Returns whether the order changed.
template <typename T>
bool moveLayer(std::vector<T>& layers, std::size_t from, std::size_t to)
{
    if (from >= layers.size() || to > layers.size())
        return false;
    if (from < to)
        --to;
    if (from == to)
        return false;
    T moved = std::move(layers[from]);
    layers.erase(layers.begin() + std::ptrdiff_t(from));
    layers.insert(layers.begin() + std::ptrdiff_t(to), std::move(moved));
    return true;
}

} // namespace formloom
