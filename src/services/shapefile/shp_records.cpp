#include "services/shapefile/shp_records.h"

#include "core/parallel_for.h"
#include "services/shapefile/binary_read.h"

#include <algorithm>
#include <atomic>

namespace formloom {

namespace {

using binary::bigI32;

constexpr std::size_t kHeaderSize = 100;
constexpr std::size_t kFrameHeaderSize = 8;
constexpr std::size_t kEntrySize = 8;
// The smallest record: its frame header and a 2-word content.
constexpr std::size_t kSmallestRecord = kFrameHeaderSize + 4;
// Index entries checked between two looks at the cancel request, and per parallel step.
constexpr std::size_t kEntriesPerCheck = std::size_t(1) << 15;
// Shapes are read in runs of at least this many bytes, a few runs per thread so that
// threads that finish early take more.
constexpr std::size_t kMinRunBytes = std::size_t(256) << 10;
constexpr std::size_t kRunsPerThread = 4;

// The offset just past the frame an index entry describes (its words taken as unsigned;
// an entry with negative words never agrees, so its end is never trusted).
std::uint64_t entryEnd(const std::uint8_t* entry)
{
    return 2 * std::uint64_t(binary::bigU32(entry)) + kFrameHeaderSize + 2 * std::uint64_t(binary::bigU32(entry + 4));
}

} // namespace

std::uint64_t ShpRecords::largestAgreeingIndex(std::uint64_t shpSize)
{
    const std::uint64_t records = shpSize > kHeaderSize ? (shpSize - kHeaderSize) / kSmallestRecord : 0;
    return kHeaderSize + kEntrySize * records + (kEntrySize - 1);
}

ShpRecords::ShpRecords(std::span<const std::uint8_t> shp, std::span<const std::uint8_t> index,
                       const ProgressRange& progress)
    : shp_(shp)
{
    if (shp.size() < kHeaderSize)
        return;
    if (index.size() >= kHeaderSize) {
        const std::span<const std::uint8_t> entries = index.subspan(kHeaderSize);
        indexed_ = agreeingEntries(entries, progress);
        entries_ = entries.data();
    }

    // The frames after the agreeing entries (all of them without an index) are walked.
    const std::size_t size = shp.size();
    std::size_t offset = indexed_ > 0 ? std::size_t(entryEnd(entries_ + kEntrySize * (indexed_ - 1))) : kHeaderSize;
    while (offset + kFrameHeaderSize <= size) {
        const std::int32_t words = bigI32(shp.data() + offset + 4);
        if (words < 2)
            break;
        const std::uint64_t length = 2 * std::uint64_t(words);
        if (offset + kFrameHeaderSize + length > size)
            break;
        walked_.push_back(shp.subspan(offset + kFrameHeaderSize, std::size_t(length)));
        offset += kFrameHeaderSize + std::size_t(length);
        if (walked_.size() % kEntriesPerCheck == 0)
            progress.throwIfCanceled();
    }
    progress.report(1.0);
}

std::size_t ShpRecords::agreeingEntries(std::span<const std::uint8_t> entries, const ProgressRange& progress) const
{
    // An entry agrees when it names the frame the walk reaches next (the first at byte 100,
    // each other one where the frame before it ends), with a length of at least 2 words that
    // the frame's own header states too, inside the file.
    const std::size_t count = entries.size() / kEntrySize;
    const std::uint64_t size = shp_.size();
    auto agrees = [&](std::size_t i) {
        const std::uint8_t* entry = entries.data() + kEntrySize * i;
        const std::int32_t offsetWords = bigI32(entry);
        const std::int32_t words = bigI32(entry + 4);
        if (offsetWords < 0 || words < 2)
            return false;
        const std::uint64_t offset = 2 * std::uint64_t(offsetWords);
        const std::uint64_t expected = i == 0 ? kHeaderSize : entryEnd(entry - kEntrySize);
        if (offset != expected || offset + kFrameHeaderSize + 2 * std::uint64_t(words) > size)
            return false;
        return bigI32(shp_.data() + offset + 4) == words;
    };
    std::atomic<std::size_t> firstDisagreeing{count};
    const std::size_t steps = (count + kEntriesPerCheck - 1) / kEntriesPerCheck;
    parallelFor(steps, [&](std::size_t step) {
        progress.checkpoint(step, steps);
        const std::size_t end = std::min(count, (step + 1) * kEntriesPerCheck);
        for (std::size_t i = step * kEntriesPerCheck; i < end; ++i) {
            if (!agrees(i)) {
                std::size_t seen = firstDisagreeing.load();
                while (i < seen && !firstDisagreeing.compare_exchange_weak(seen, i)) {
                }
                return;
            }
        }
    });
    return firstDisagreeing.load();
}

std::span<const std::uint8_t> ShpRecords::content(std::size_t record) const
{
    if (record >= indexed_)
        return walked_[record - indexed_];
    const std::uint8_t* entry = entries_ + kEntrySize * record;
    return shp_.subspan(2 * std::size_t(binary::bigU32(entry)) + kFrameHeaderSize,
                        2 * std::size_t(binary::bigU32(entry + 4)));
}

std::size_t ShpRecords::frameOffset(std::size_t record) const
{
    return static_cast<std::size_t>(content(record).data() - shp_.data()) - kFrameHeaderSize;
}

std::vector<std::size_t> ShpRecords::runStarts() const
{
    // The frames lie in ascending order, so each run's first record is found by its offset.
    // Without records there is no run: the list holds the count 0 alone.
    const std::size_t records = size();
    const std::size_t bytes = shp_.size() > kHeaderSize ? shp_.size() - kHeaderSize : 0;
    const std::size_t runs = std::clamp<std::size_t>(bytes / kMinRunBytes, 1, kRunsPerThread * processorCount());
    std::vector<std::size_t> starts{0};
    starts.reserve(runs + 1);
    for (std::size_t run = 1; run < runs; ++run) {
        const std::size_t target = kHeaderSize + bytes / runs * run;
        std::size_t low = starts.back();
        std::size_t high = records;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (frameOffset(middle) < target)
                low = middle + 1;
            else
                high = middle;
        }
        if (low > starts.back() && low < records)
            starts.push_back(low);
    }
    if (records > 0)
        starts.push_back(records);
    return starts;
}

} // namespace formloom
