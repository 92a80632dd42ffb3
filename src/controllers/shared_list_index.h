#pragma once
// The position of an item in a list of shared pointers, found by identity.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace formloom {

// The index of `item` in `list`, or nothing when `item` is null or not in it.
template <class T>
std::optional<std::size_t> indexOf(const std::vector<std::shared_ptr<T>>& list, const std::shared_ptr<T>& item)
{
    if (!item)
        return std::nullopt;
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - list.begin());
}

} // namespace formloom
