#include "services/kvx/zip_archive.h"

#include "core/parallel_for.h"
#include "core/text_block.h"
#include "core/work_ahead.h"
#include "platform/threads/thread_name.h"
#include "services/kvx/zip_slice_format.h"
#include "services/kvx/zip_stored_member.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace formloom {

using zip_detail::kMaxListedSlice;
using zip_detail::kSliceFieldId;
using zip_detail::le32;
using zip_detail::RawInflate;
using zip_detail::storedBytes;

namespace {

// Inflated pieces handed from the thread that inflates them to the one that takes them, in a
// few buffers passed back and forth, so that inflating goes on while a piece is taken.
class PieceRelay {
public:
    explicit PieceRelay(std::size_t pieceSize)
    {
        for (std::size_t i = 1; i < kDepth; ++i)
            free_.emplace_back(new char[pieceSize]);
    }

    // The inflating side: hands over `piece` and gets a free buffer back in it; false once
    // the taking side has stopped.
    bool deliver(std::unique_ptr<char[]>& piece, std::size_t size)
    {
        std::unique_lock lock(mutex_);
        full_.push_back({std::move(piece), size});
        changed_.notify_all();
        changed_.wait(lock, [&] { return stopped_ || !free_.empty(); });
        if (stopped_)
            return false;
        piece = std::move(free_.back());
        free_.pop_back();
        return true;
    }
    void end(bool whole)
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        whole_ = whole;
        changed_.notify_all();
    }

    // The taking side: hands each piece to `take` until the inflating side ends or `take`
    // returns false; true when every piece was taken and the inflating side read the
    // whole member. Stops the inflating side and waits for it to end in any case.
    bool takeAll(const ZipReader::PieceTaker& take)
    {
        struct Stopper {
            PieceRelay& relay;
            ~Stopper()
            {
                std::unique_lock lock(relay.mutex_);
                relay.stopped_ = true;
                relay.changed_.notify_all();
                relay.changed_.wait(lock, [&] { return relay.ended_; });
            }
        } stopper{*this};
        for (;;) {
            Piece piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return ended_ || !full_.empty(); });
                if (full_.empty())
                    return whole_;
                piece = std::move(full_.front());
                full_.pop_front();
            }
            if (!take(std::string_view(piece.data.get(), piece.size), nullptr))
                return false;
            std::lock_guard lock(mutex_);
            free_.push_back(std::move(piece.data));
            changed_.notify_all();
        }
    }

private:
    static constexpr std::size_t kDepth = 4;
    struct Piece {
        std::unique_ptr<char[]> data;
        std::size_t size = 0;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece> full_;
    std::vector<std::unique_ptr<char[]>> free_;
    bool stopped_ = false;
    bool ended_ = false;
    bool whole_ = false;
};

// One slice of a member as its extra field lists it: where its bytes begin, inflated and
// deflated, and how many there are of each.
struct ListedSlice {
    std::size_t inflatedAt = 0;
    std::size_t inflated = 0;
    std::size_t deflatedAt = 0;
    std::size_t deflated = 0;
};

// The slices the extra field of member `index` lists, when there are two or more and they
// add up to the member's sizes; none otherwise.
std::vector<ListedSlice> listedSlices(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat)
{
    zip_uint16_t length = 0;
    const zip_uint8_t* field =
        zip_file_extra_field_get_by_id(archive, index, kSliceFieldId, 0, &length, ZIP_FL_CENTRAL);
    if (field == nullptr || length % 8 != 0 || length < 16)
        return {};
    std::vector<ListedSlice> slices(length / 8);
    std::uint64_t inflatedAt = 0;
    std::uint64_t deflatedAt = 0;
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const std::uint32_t inflated = le32(field + 8 * i);
        const std::uint32_t deflated = le32(field + 8 * i + 4);
        if (inflated > kMaxListedSlice)
            return {};
        slices[i] = {std::size_t(inflatedAt), inflated, std::size_t(deflatedAt), deflated};
        inflatedAt += inflated;
        deflatedAt += deflated;
    }
    if (inflatedAt != stat.size || deflatedAt != stat.comp_size)
        return {};
    return slices;
}

// A libdeflate decompressor with room to copy a slice into, made once per thread that
// inflates slices; not `ready` when libdeflate could not make one.
struct SliceInflater {
    SliceInflater() : decompressor(libdeflate_alloc_decompressor(), &libdeflate_free_decompressor) {}

    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor;
    std::vector<char> copy;
    bool ready() const { return decompressor != nullptr; }
};

// Inflates one listed slice on its own into `out`, which has room for exactly what it is
// said to inflate to: a slice that would make more fails, writing nothing past it. True only
// when it uses all its bytes and makes exactly its size, and it either ends the stream (the
// last slice) or stops at a block boundary on a byte boundary, not after the final block, so
// the next slice starts where a fresh state starts. Such a slice ends with its sync flush: a
// copy of it with an empty final block appended is a whole stream, which inflates in one call.
// A slice that refers to bytes before it fails here, since it inflates with none before it; a
// slice that happens to inflate but not to what the whole stream gives there is caught by the
// member's checksum.
bool inflateSlice(SliceInflater& inflater, std::string_view deflated, char* out, std::size_t inflated, bool last)
{
    // The final block, fixed codes, holding only its end: the bits 1, 10, then seven zeros.
    static constexpr char kEmptyFinalBlock[] = {0x03, 0x00};
    std::string_view input = deflated;
    if (!last) {
        inflater.copy.resize(deflated.size() + sizeof kEmptyFinalBlock);
        std::memcpy(inflater.copy.data(), deflated.data(), deflated.size());
        std::memcpy(inflater.copy.data() + deflated.size(), kEmptyFinalBlock, sizeof kEmptyFinalBlock);
        input = std::string_view(inflater.copy.data(), inflater.copy.size());
    }
    std::size_t used = 0;
    std::size_t made = 0;
    return libdeflate_deflate_decompress_ex(inflater.decompressor.get(), input.data(), input.size(), out, inflated,
                                            &used, &made) == LIBDEFLATE_SUCCESS &&
           used == input.size() && made == inflated;
}

// Inflates the listed slices of a member side by side, on threads of the executor that are
// free and on the caller's, a few slices ahead of the one being handed over, each straight
// into its place in one block, and hands their bytes over in order.
class ParallelSlices {
public:
    ParallelSlices(std::string_view deflated, const std::vector<ListedSlice>& slices,
                   std::shared_ptr<TextBlock> block, platform::Executor& executor)
        : deflated_(deflated), slices_(slices), block_(std::move(block)), ahead_(helpers() + 2, helpers() + 1, executor)
    {}
    ParallelSlices(const ParallelSlices&) = delete;
    ParallelSlices& operator=(const ParallelSlices&) = delete;

    // Hands the member's bytes to `take` in pieces of at most `pieceSize`, calling `handed`
    // with the end of each slice's deflated bytes once its bytes are all handed over. True
    // when every slice inflated soundly and `take` took every piece; `crc` is then the
    // checksum of the member's bytes.
    bool run(const ZipReader::PieceTaker& take, const std::function<void(std::size_t)>& handed,
             std::size_t pieceSize, std::uint32_t& crc)
    {
        crc = 0;
        // Every slice is queued at once; the queue's window bounds those inflated ahead.
        for (std::size_t i = 0; i < slices_.size(); ++i)
            ahead_.push([this, i] { return inflate(i); });
        for (std::size_t i = 0; i < slices_.size(); ++i) {
            const Inflated slot = ahead_.takeNext();
            if (!slot.sound)
                return false;
            const ListedSlice& slice = slices_[i];
            const char* bytes = block_->data() + slice.inflatedAt;
            for (std::size_t at = 0; at < slice.inflated; at += pieceSize) {
                if (!take(std::string_view(bytes + at, std::min(pieceSize, slice.inflated - at)), block_))
                    return false;
            }
            crc = static_cast<std::uint32_t>(crc32_combine64(crc, slot.crc, static_cast<z_off64_t>(slice.inflated)));
            handed(slice.deflatedAt + slice.deflated);
        }
        return true;
    }

private:
    // Threads borrowed to inflate beside the caller's: half the cores, which leaves the rest to
    // read what is inflated.
    static std::size_t helpers() { return std::max<std::size_t>(1, processorCount() / 2); }

    struct Inflated {
        std::uint32_t crc = 0;
        bool sound = false;
    };

    // Inflates slice `index` into its place in the block, with a decompressor no other
    // thread uses meanwhile.
    Inflated inflate(std::size_t index)
    {
        const ListedSlice& slice = slices_[index];
        Inflated slot;
        std::unique_ptr<SliceInflater> inflater;
        {
            // Decompressors are made once for each thread at work.
            const std::lock_guard lock(mutex_);
            if (!spareInflaters_.empty()) {
                inflater = std::move(spareInflaters_.back());
                spareInflaters_.pop_back();
            }
        }
        // Without a decompressor nothing can be inflated: that failure reaches the caller.
        if (!inflater)
            inflater = std::make_unique<SliceInflater>();
        if (!inflater->ready())
            throw std::bad_alloc();
        try {
            char* out = block_->data() + slice.inflatedAt;
            block_->prepareUpTo(slice.inflatedAt + slice.inflated);
            slot.sound = inflateSlice(*inflater, deflated_.substr(slice.deflatedAt, slice.deflated), out,
                                      slice.inflated, index + 1 == slices_.size());
            if (slot.sound)
                slot.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, out, slice.inflated));
        } catch (...) {
            slot.sound = false;
        }
        const std::lock_guard lock(mutex_);
        spareInflaters_.push_back(std::move(inflater));
        return slot;
    }

    const std::string_view deflated_;
    const std::vector<ListedSlice>& slices_;
    const std::shared_ptr<TextBlock> block_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<SliceInflater>> spareInflaters_;
    // Last, so that it ends first: the slices being inflated use the members above.
    WorkAhead<Inflated> ahead_;
};

} // namespace

bool ZipReader::readInPieces(std::uint64_t index, const PieceTaker& take, const ProgressRange& progress)
{
    progress.throwIfCanceled();
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_COMP_SIZE;
    if (zip_stat_index(archive_, index, 0, &stat) < 0 || (stat.valid & kNeeded) != kNeeded ||
        stat.comp_method != ZIP_CM_DEFLATE || stat.size > remaining_)
        return false;
    // An encrypted member's bytes are no deflate stream: the whole read says why it fails.
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        return false;
    std::optional<std::string_view> stored = storedBytes(bytes_, index, stat.comp_size);
    if (!stored)
        return false;
    const std::size_t storedAt = std::size_t(stored->data() - bytes_.constData());
    restore(storedAt, storedAt + stored->size());
    const std::string_view deflated(bytes_.constData() + storedAt, stored->size());

    // The deflated bytes before `end` (in the archive) are not needed again: given back a
    // few megabytes at a time.
    std::size_t releasedUpTo = storedAt;
    const auto releaseUpTo = [&](std::size_t end) {
        if (end - releasedUpTo >= (std::size_t(4) << 20))
            releasedUpTo = release(releasedUpTo, end);
    };

    // Inflates the member piece by piece, handing each to `emit` (which may swap the buffer
    // for another); true when the stream ends where the deflated bytes end, with the stated
    // size and checksum, and `emit` took every piece.
    const auto inflatePieces = [&](const std::function<bool(std::unique_ptr<char[]>&, std::size_t)>& emit) {
        RawInflate inflater;
        if (!inflater.ready)
            return false;
        z_stream& stream = inflater.stream;
        std::unique_ptr<char[]> piece(new char[kPieceSize]);
        std::string_view input = deflated;
        std::uint64_t got = 0;
        std::uint32_t crc = 0;
        for (;;) {
            if (stream.avail_in == 0) {
                const std::size_t step = std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max());
                stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
                stream.avail_in = static_cast<uInt>(step);
                input.remove_prefix(step);
            }
            stream.next_out = reinterpret_cast<Bytef*>(piece.get());
            stream.avail_out = static_cast<uInt>(kPieceSize);
            const int result = inflate(&stream, Z_NO_FLUSH);
            if (result != Z_OK && result != Z_STREAM_END)
                return false;
            const std::size_t made = kPieceSize - stream.avail_out;
            got += made;
            if (got > stat.size)
                return false;
            if (made > 0) {
                crc = static_cast<std::uint32_t>(libdeflate_crc32(crc, piece.get(), made));
                if (!emit(piece, made))
                    return false;
            }
            releaseUpTo(std::size_t(reinterpret_cast<const char*>(stream.next_in) - bytes_.constData()));
            if (result == Z_STREAM_END)
                break;
            // Input used up with the stream not ended: it ends early.
            if (made == 0 && stream.avail_in == 0 && input.empty())
                return false;
        }
        // Bytes after the end of the stream are left to read, as are a wrong size or checksum.
        return stream.avail_in == 0 && input.empty() && got == stat.size && crc == stat.crc;
    };

    std::uint64_t taken = 0;
    const auto takeAndReport = [&](std::string_view piece, const std::shared_ptr<TextBlock>& block) {
        if (!take(piece, block))
            return false;
        taken += piece.size();
        progress.checkpoint(static_cast<std::size_t>(taken), static_cast<std::size_t>(stat.size));
        return true;
    };

    bool whole = false;
    if (const std::vector<ListedSlice> slices = listedSlices(archive_, index, stat); !slices.empty()) {
        // A member whose slices are listed is inflated slice by slice side by side; its bytes
        // are given back as each slice is handed over.
        std::uint32_t crc = 0;
        whole = ParallelSlices(deflated, slices, TextBlock::make(stat.size), executor_)
                    .run(
                        takeAndReport, [&](std::size_t end) { releaseUpTo(storedAt + end); }, kPieceSize, crc) &&
                crc == stat.crc;
    } else {
        // Inflating runs on a thread of its own while the caller's takes the pieces; on the
        // caller's alone when the executor has no thread free.
        PieceRelay relay(kPieceSize);
        bool started = false;
        try {
            started = executor_.tryStartNow(
                [&] {
                    bool inflated = false;
                    try {
                        inflated = inflatePieces([&relay](std::unique_ptr<char[]>& piece, std::size_t size) {
                            return relay.deliver(piece, size);
                        });
                    } catch (...) {
                    }
                    relay.end(inflated);
                },
                platform::currentThreadName());
        } catch (...) {
        }
        whole = started ? relay.takeAll(takeAndReport)
                        : inflatePieces([&](std::unique_ptr<char[]>& piece, std::size_t size) {
                              return takeAndReport(std::string_view(piece.get(), size), nullptr);
                          });
    }
    if (!whole)
        return false;
    remaining_ -= stat.size;
    progress.report(1.0);
    return true;
}

} // namespace formloom
