#pragma once
// Where the records of a ".shp" file lie, found without reading their shapes.
//
// The records are the frames of the walk from byte 100: each frame is an 8-byte header whose
// second big-endian word is the content length in 16-bit words, and the walk ends at a
// length below 2 words or a frame that runs past the end of the file. The ".shx" index lists
// the same frames (offset and length in words, 8 bytes per record after its 100-byte
// header); where it agrees with the file, frame for frame, its entries give the frames at
// once and are checked side by side, so finding the records of a large file takes no
// sequential pass. The frames past the last agreeing entry are walked as usual, so the
// records found are always those of the walk, whatever the index holds.
#include "core/progress_range.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace formloom {

class ShpRecords {
public:
    // Finds the records of the whole ".shp" file `shp` (at least its 100-byte header), with the
    // help of the ".shx" index `index` (may be empty). Both must outlive this object. Stops
    // with OperationCancelledError once `progress` is cancelled.
    ShpRecords(std::span<const std::uint8_t> shp, std::span<const std::uint8_t> index,
               const ProgressRange& progress = {});

    // The number of records.
    std::size_t size() const { return indexed_ + walked_.size(); }

    // The content of a record, from its shape type on.
    std::span<const std::uint8_t> content(std::size_t record) const;

    // How many of the records (the first ones) the index gave.
    std::size_t indexedCount() const { return indexed_; }

    // Runs of records of about equal bytes for reading side by side, a few per processor core:
    // the first record of each run in order, then the record count.
    std::vector<std::size_t> runStarts() const;

    // The largest ".shx" that can agree with a ".shp" of `shpSize` bytes: every record takes
    // at least 12 bytes of the file and 8 of the index. A larger index need not be read.
    static std::uint64_t largestAgreeingIndex(std::uint64_t shpSize);

private:
    // The offset of a record's frame in the file.
    std::size_t frameOffset(std::size_t record) const;
    // How many entries of `index`, from the first, agree with the file.
    std::size_t agreeingEntries(std::span<const std::uint8_t> entries, const ProgressRange& progress) const;

    std::span<const std::uint8_t> shp_;
    // The agreeing index entries.
    const std::uint8_t* entries_ = nullptr;
    std::size_t indexed_ = 0;
    // The contents of the records after them, found by walking.
    std::vector<std::span<const std::uint8_t>> walked_;
};

} // namespace formloom
