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
#include <memory>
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
// The text of a chunk of coordinates read on a thread of its own.
inline constexpr std::size_t kSplitChunkText = std::size_t(256) << 10;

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

// The chunks of a long feature's coordinates that its text has completed while the rest of
// it still arrives, read ahead by whatever threads are free, so that reading them goes on
// beside the arrival. Chunks are cut and read as readCoordinatesInParallel cuts and reads its
// own, and that joins them with the rest once the feature is whole, by the same rules.
class ArrivingCoordinates {
public:
    explicit ArrivingCoordinates(std::size_t chunkText = kSplitChunkText);
    ~ArrivingCoordinates();
    ArrivingCoordinates(const ArrivingCoordinates&) = delete;
    ArrivingCoordinates& operator=(const ArrivingCoordinates&) = delete;

    // Takes the feature's text arrived so far, each time a longer start of the same text, and
    // gives the reads of the chunks it completes, for any thread to run; a chunk not read by
    // then is read when the feature is. Its cost is bounded by the text added since the last.
    // The chunks read the text where it arrived: it stays there until readAll, or the
    // destructor, has returned.
    std::vector<std::function<void()>> arrive(std::string_view arrived);

    // Reads every chunk cut that no thread has read, here, and waits for those being read:
    // after it, the text arrived so far is no longer read.
    void readAll();

    struct Chunk;

private:
    friend std::optional<SplitCoordinates> readCoordinatesInParallel(std::string_view, std::optional<double>,
                                                                     const LoopRunner&, std::size_t,
                                                                     ArrivingCoordinates*);

    const std::size_t chunkText_;
    bool located_ = false;
    std::size_t locateAt_ = 0;
    // Set when the text shows no list of positions to cut: nothing more is read ahead.
    bool stopped_ = false;
    std::size_t open_ = 0;
    MapGeometry::Type type_ = MapGeometry::Type::Other;
    // Where the next chunk starts in the feature text.
    std::size_t next_ = 0;
    std::vector<std::shared_ptr<Chunk>> chunks_;
};

// Reads the coordinates of `feature`, the text of one entry of a features list, with the
// chunks and groups run by `loop`; nothing when the text does not have the plain form or
// the list is malformed. The caller checks the rest of the text, without the list. With
// `arriving`, given the start of this same text as it arrived, the chunks it read are taken
// (and used up) as the first of the list's.
std::optional<SplitCoordinates> readCoordinatesInParallel(std::string_view feature, std::optional<double> tolerance,
                                                          const LoopRunner& loop,
                                                          std::size_t chunkText = kSplitChunkText,
                                                          ArrivingCoordinates* arriving = nullptr);

} // namespace formloom
