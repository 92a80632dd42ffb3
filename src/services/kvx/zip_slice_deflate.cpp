#include "services/kvx/zip_slice_deflate.h"

#include "core/huge_pages.h"
#include "core/parallel_for.h"
#include "services/kvx/deflate_stream_join.h"
#include "services/kvx/zip_archive.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace formloom::zip_detail {

namespace {

// Slices of this size are checksummed side by side.
constexpr std::size_t kSliceSize = ZipWriter::kSliceSize;
// Fast deflate: on map data the stronger levels take three times as long for a tenth less.
constexpr int kDeflateLevel = 1;

// A raw deflate compressor, reset for each slice it deflates: its state of a few hundred
// kilobytes is made once per thread, not once per slice.
class ZlibSliceDeflater {
public:
    ZlibSliceDeflater()
    {
        if (deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
    }
    ~ZlibSliceDeflater() { deflateEnd(&stream_); }
    ZlibSliceDeflater(const ZlibSliceDeflater&) = delete;
    ZlibSliceDeflater& operator=(const ZlibSliceDeflater&) = delete;

    // Deflates one slice, `input`, into `out` (grown as it needs), referring to nothing before
    // it; every slice but the last ends with a sync flush (byte-aligned, not final) so the
    // slices join into one stream. Gives the size written.
    std::size_t deflateSlice(std::string_view input, bool last, std::vector<unsigned char>& out)
    {
        if (deflateReset(&stream_) != Z_OK)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
        out.resize(std::max(out.size(), deflateBound(&stream_, static_cast<uLong>(input.size())) + 64));
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        stream_.next_out = out.data();
        stream_.avail_out = static_cast<uInt>(out.size());
        const int result = deflate(&stream_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (result == Z_STREAM_ERROR || stream_.avail_in != 0 || stream_.avail_out == 0 || (last && result != Z_STREAM_END))
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
        return out.size() - stream_.avail_out;
    }

private:
    z_stream stream_{};
};

// Where the deflated slices of a member are kept until the archive is written: one after
// another in blocks of memory backed by huge pages, so that filling them takes a page fault per
// 2 MiB instead of one per 4 KiB of every slice's own fresh allocation.
class SliceStore {
public:
    // Room for `size` bytes, for as long as the pointer or a copy of it is held.
    std::shared_ptr<char> place(std::size_t size)
    {
        const std::lock_guard lock(mutex_);
        if (block_ == nullptr || size > blockSize_ - used_) {
            // Each block twice the one before, up to kLargestBlock: a small member takes no more
            // than a huge page or two.
            nextSize_ = std::min(kLargestBlock, 2 * nextSize_);
            const PageMapping mapping = mapHugePageAligned(std::max(size, nextSize_));
            if (mapping.data == nullptr)
                return std::shared_ptr<char>(new char[size], std::default_delete<char[]>());
            block_ = std::shared_ptr<char>(static_cast<char*>(mapping.data), [mapping](char*) { unmapPages(mapping); });
            blockSize_ = mapping.size;
            used_ = 0;
        }
        std::shared_ptr<char> room(block_, block_.get() + used_);
        used_ += size;
        return room;
    }

private:
    static constexpr std::size_t kLargestBlock = std::size_t(64) << 20;
    std::mutex mutex_;
    std::shared_ptr<char> block_;
    std::size_t blockSize_ = 0;
    std::size_t used_ = 0;
    std::size_t nextSize_ = std::size_t(1) << 20;
};

// Deflates slices with libdeflate, twice as fast as zlib and a little smaller. libdeflate
// writes only whole streams, so every slice but the last is made one that continues (its
// final block made not final, an empty stored block after it), which joins the slices into
// one stream as zlib's sync flush does. Made once per thread, with its room to write and to
// join a slice's parts in.
class SliceDeflater {
public:
    SliceDeflater() : compressor_(libdeflate_alloc_compressor(kDeflateLevel), &libdeflate_free_compressor)
    {
        if (compressor_ == nullptr)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
    }

    // Deflates one slice, the parts joined in order, into `out`, referring to nothing before
    // it, so that it inflates on its own; kept in a block of its size, or in `store`, since it
    // is held as long as the member.
    void deflateSlice(const std::vector<std::string_view>& parts, bool last, DeflatedSlice& out)
    {
        if (parts.size() <= 1) {
            deflateSlice(parts.empty() ? std::string_view() : parts.front(), last, out);
            return;
        }
        joined_.clear();
        for (const std::string_view part : parts)
            joined_.append(part);
        deflateSlice(joined_, last, out);
    }

    void deflateSlice(std::string_view input, bool last, DeflatedSlice& out, SliceStore* store = nullptr)
    {
        out.inflated = input.size();
        const std::size_t bound = libdeflate_deflate_compress_bound(compressor_.get(), input.size());
        room_.resize(std::max(room_.size(), bound + kContinuationRoom));
        std::size_t written =
            libdeflate_deflate_compress(compressor_.get(), input.data(), input.size(), room_.data(), bound);
        std::optional<std::size_t> continued = written;
        if (written != 0 && !last)
            continued = continuableStream(room_.data(), written);
        // Never expected: zlib's deflate, which ends a slice as it is asked to, stands in.
        if (written == 0 || !continued) {
            if (!zlib_)
                zlib_.emplace();
            continued = zlib_->deflateSlice(input, last, room_);
        }
        out.size = *continued;
        if (store != nullptr)
            out.data = store->place(out.size);
        else
            out.data = std::shared_ptr<char>(new char[out.size], std::default_delete<char[]>());
        std::memcpy(out.data.get(), room_.data(), out.size);
    }

private:
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor_;
    std::optional<ZlibSliceDeflater> zlib_;
    std::vector<unsigned char> room_;
    std::string joined_;
};

// Counts `slice`, whose bytes have the checksum `crc`, into the member's sizes and checksum
// after the slices counted before it.
void countSlice(DeflatedMember& member, const DeflatedSlice& slice, std::uint32_t crc)
{
    member.crc = static_cast<std::uint32_t>(crc32_combine64(member.crc, crc, static_cast<z_off64_t>(slice.inflated)));
    member.size += slice.inflated;
    member.deflatedSize += slice.size;
}

} // namespace

void MemberDeflater::add(std::span<const std::string_view> pieces, bool last)
{
    std::vector<std::vector<std::string_view>> slices(1);
    std::size_t filled = 0;
    auto take = [&](std::string_view piece) {
        while (!piece.empty()) {
            if (filled == sliceSize_) {
                slices.emplace_back();
                filled = 0;
            }
            const std::size_t part = std::min(piece.size(), sliceSize_ - filled);
            slices.back().push_back(piece.substr(0, part));
            piece.remove_prefix(part);
            filled += part;
        }
    };
    take(carry_);
    for (const std::string_view piece : pieces)
        take(piece);
    std::string kept;
    if (!last) {
        for (const std::string_view part : slices.back())
            kept += part;
        slices.pop_back();
    }
    deflate(slices, last);
    carry_ = std::move(kept);
}

DeflatedMember MemberDeflater::finish()
{
    for (std::size_t i = 0; i < member_.slices.size(); ++i)
        countSlice(member_, member_.slices[i], static_cast<std::uint32_t>(crcs_[i]));
    return std::move(member_);
}

void MemberDeflater::deflate(const std::vector<std::vector<std::string_view>>& slices, bool last)
{
    if (slices.empty())
        return;
    const std::size_t first = member_.slices.size();
    member_.slices.resize(first + slices.size());
    crcs_.resize(first + slices.size());
    // Each thread takes the next slice not yet taken, with a compressor of its own.
    const std::size_t threads = std::min(processorCount(), slices.size());
    std::atomic<std::size_t> next{0};
    parallelFor(
        threads,
        [&](std::size_t) {
            std::optional<SliceDeflater> deflater;
            for (std::size_t i = next++; i < slices.size(); i = next++) {
                if (!deflater)
                    deflater.emplace();
                deflater->deflateSlice(slices[i], last && i + 1 == slices.size(), member_.slices[first + i]);
                uLong crc = 0;
                for (const std::string_view part : slices[i])
                    crc = libdeflate_crc32(std::uint32_t(crc), part.data(), part.size());
                crcs_[first + i] = crc;
            }
        },
        threads, executor_);
}

namespace {

// What the runs of a member borrow in turn: compressors and room for a run's text.
class SpareRoom {
public:
    // Room that holds more than this is not kept for the next run: a run of one huge feature
    // would hold it to the end.
    static constexpr std::size_t kKeptText = std::size_t(8) << 20;

    std::unique_ptr<SliceDeflater> deflater()
    {
        {
            const std::lock_guard lock(mutex_);
            if (!deflaters_.empty()) {
                std::unique_ptr<SliceDeflater> spare = std::move(deflaters_.back());
                deflaters_.pop_back();
                return spare;
            }
        }
        return std::make_unique<SliceDeflater>();
    }
    void give(std::unique_ptr<SliceDeflater> deflater)
    {
        const std::lock_guard lock(mutex_);
        deflaters_.push_back(std::move(deflater));
    }

    // The spare room that holds the most: room grown for a large run or group serves the
    // next large one, instead of small room growing into fresh memory beside it.
    std::string text()
    {
        const std::lock_guard lock(mutex_);
        if (texts_.empty())
            return {};
        const auto largest = std::max_element(texts_.begin(), texts_.end(), [](const auto& a, const auto& b) {
            return a.capacity() < b.capacity();
        });
        std::iter_swap(largest, texts_.end() - 1);
        std::string spare = std::move(texts_.back());
        texts_.pop_back();
        return spare;
    }
    void give(std::string text)
    {
        if (text.capacity() > kKeptText)
            return;
        text.clear();
        const std::lock_guard lock(mutex_);
        texts_.push_back(std::move(text));
    }

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<SliceDeflater>> deflaters_;
    std::vector<std::string> texts_;
};

// The slices of one run of a member, in order, deflated as the run's text arrives in
// stretches: each stretch is cut into slices from its own start.
class RunSlices final : public TextSink {
public:
    RunSlices(SpareRoom& spare, SliceStore& store, std::size_t sliceSize, platform::Executor& executor)
        : spare_(spare), store_(store), sliceSize_(sliceSize), executor_(executor)
    {}

    void take(std::string& text) override
    {
        add(text, false, false, slices_, crcs_);
        text.clear();
    }

    void takeSideBySide(std::size_t count, const StretchWriter& write) override
    {
        std::vector<std::vector<DeflatedSlice>> slices(count);
        std::vector<std::vector<std::uint32_t>> crcs(count);
        // Each stretch is deflated by the thread that wrote it, while it is still in the cache,
        // from room that served before.
        const auto loop = std::make_shared<ParallelLoop>(count, [&](std::size_t g) {
            std::string room = spare_.text();
            add(write(g, room), false, false, slices[g], crcs[g], true);
            spare_.give(std::move(room));
        });
        ParallelLoop::runOn(loop, processorCount(), executor_);
        for (std::size_t g = 0; g < count; ++g) {
            std::move(slices[g].begin(), slices[g].end(), std::back_inserter(slices_));
            crcs_.insert(crcs_.end(), crcs[g].begin(), crcs[g].end());
        }
    }

    // Deflates the run's last stretch, which ends the member when `last`; a run makes one
    // slice at least.
    void finish(std::string_view text, bool last) { add(text, last, slices_.empty() || last, slices_, crcs_); }

    std::vector<DeflatedSlice> slices_;
    std::vector<std::uint32_t> crcs_;

private:
    // Cuts `text` into slices and deflates them after `slices`, side by side unless `alone`;
    // nothing for no text unless `always`.
    void add(std::string_view text, bool last, bool always, std::vector<DeflatedSlice>& slices,
             std::vector<std::uint32_t>& crcs, bool alone = false)
    {
        std::size_t count = (text.size() + sliceSize_ - 1) / sliceSize_;
        if (count == 0 && !always)
            return;
        count = std::max<std::size_t>(count, 1);
        const std::size_t first = slices.size();
        slices.resize(first + count);
        crcs.resize(first + count);
        const auto deflateOne = [&](std::size_t k) {
            const std::string_view part = text.substr(k * sliceSize_, sliceSize_);
            std::unique_ptr<SliceDeflater> deflater = spare_.deflater();
            deflater->deflateSlice(part, last && k + 1 == count, slices[first + k], &store_);
            spare_.give(std::move(deflater));
            crcs[first + k] = libdeflate_crc32(0, part.data(), part.size());
        };
        if (count == 1 || alone) {
            for (std::size_t k = 0; k < count; ++k)
                deflateOne(k);
        } else {
            ParallelLoop::runOn(std::make_shared<ParallelLoop>(count, deflateOne), processorCount(), executor_);
        }
    }

    SpareRoom& spare_;
    SliceStore& store_;
    const std::size_t sliceSize_;
    platform::Executor& executor_;
};

} // namespace

DeflatedMember deflateRuns(std::size_t runs, const RunWriter& write, std::span<const std::size_t> order,
                           std::size_t sliceSize, platform::Executor& executor)
{
    runs = std::max<std::size_t>(runs, 1);
    // The order must name every run once: a run left out would be missing from the member,
    // and one named twice written by two threads at once.
    if (!order.empty()) {
        std::vector<bool> named(runs, false);
        for (const std::size_t run : order) {
            if (order.size() != runs || run >= runs || named[run])
                throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
            named[run] = true;
        }
    }
    std::vector<std::vector<DeflatedSlice>> slices(runs);
    std::vector<std::vector<std::uint32_t>> crcs(runs);
    SpareRoom spare;
    SliceStore store;
    const auto loop = std::make_shared<ParallelLoop>(runs, [&](std::size_t taken) {
        const std::size_t run = order.empty() ? taken : order[taken];
        std::string text = spare.text();
        RunSlices sink(spare, store, sliceSize, executor);
        write(run, text, sink);
        sink.finish(text, run + 1 == runs);
        slices[run] = std::move(sink.slices_);
        crcs[run] = std::move(sink.crcs_);
        spare.give(std::move(text));
    });
    ParallelLoop::runOn(loop, processorCount(), executor);

    DeflatedMember member;
    for (std::size_t run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < slices[run].size(); ++k) {
            countSlice(member, slices[run][k], crcs[run][k]);
            member.slices.push_back(std::move(slices[run][k]));
        }
    }
    return member;
}

std::uint32_t checksum(QByteArrayView bytes, platform::Executor& executor)
{
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    const std::size_t slices = std::max<std::size_t>(1, (size + kSliceSize - 1) / kSliceSize);
    std::vector<uLong> crcs(slices);
    parallelFor(
        slices,
        [&](std::size_t i) {
            const std::size_t begin = i * kSliceSize;
            crcs[i] = libdeflate_crc32(0, bytes.data() + begin, std::min(kSliceSize, size - begin));
        },
        processorCount(), executor);
    uLong crc = crcs[0];
    for (std::size_t i = 1; i < slices; ++i)
        crc = crc32_combine64(crc, crcs[i], static_cast<z_off64_t>(std::min(kSliceSize, size - i * kSliceSize)));
    return static_cast<std::uint32_t>(crc);
}

} // namespace formloom::zip_detail
