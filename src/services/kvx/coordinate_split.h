#pragma once
// Reading the "coordinates" of one very long feature text on several threads: the list is cut
// into chunks at the openings of positions, each chunk is read on its own from the state a
// position opening starts in, and the chunks are joined once every one has been seen to end
// in the state the next one assumed. The parts (lines, rings) are then simplified for display
// side by side in groups, and the geometry takes its positions once, from the groups' arrays.
// Only the plain form is taken: a geometry object of exactly "type" then "coordinates", lists
// nested as its type has them, positions of two JSON numbers that a double holds exactly.
// Anything else gives nothing, and the feature is read as any other.
#include "models/map_geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace formloom {

// Runs body(i) for every i below count, on as many threads as it can get, and returns when
// all are done.
using LoopRunner = std::function<void(std::size_t count, const std::function<void(std::size_t)>& body)>;

// Feature texts from this size on are worth reading on several threads, and from the
// smaller size on, worth reading this way on one.
inline constexpr std::size_t kSplitFeatureText = std::size_t(1) << 20;
inline constexpr std::size_t kDirectFeatureText = 512;

struct SplitCoordinates {
    // Where the coordinates list opens and closes in the feature text (its brackets).
    std::size_t open = 0;
    std::size_t close = 0;
    MapGeometry::Type type = MapGeometry::Type::Other;
    // The geometry of the type and the coordinates read, simplified with the tolerance given.
    MapGeometry geometry = MapGeometry::point(0.0, 0.0);
};

// Arrays that reading the coordinates of features one after another on one thread fills,
// kept from feature to feature.
struct CoordinateScratch {
    std::vector<double> xy;
    std::vector<std::uint32_t> partEnds;    // by positions
    std::vector<std::uint32_t> polygonEnds; // by part ends
};

// Reads the coordinates of `feature` as one chunk on the calling thread, as below.
std::optional<SplitCoordinates> readCoordinates(std::string_view feature, std::optional<double> tolerance,
                                                CoordinateScratch& scratch);

// Reads the coordinates of `feature`, the text of one entry of a features list, with the
// chunks and groups run by `loop`; nothing when the text does not have the plain form or
// the list is malformed. The caller checks the rest of the text, without the list.
std::optional<SplitCoordinates> readCoordinatesInParallel(std::string_view feature, std::optional<double> tolerance,
                                                          const LoopRunner& loop,
                                                          std::size_t chunkText = std::size_t(256) << 10);

} // namespace formloom
