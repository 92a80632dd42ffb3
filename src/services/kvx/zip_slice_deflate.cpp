#include "services/kvx/zip_slice_deflate.h"

#include "core/parallel_for.h"
#include "services/kvx/zip_archive.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

namespace formloom::zip_detail {

namespace {

// Slices of this size are checksummed side by side.
constexpr std::size_t kSliceSize = ZipWriter::kSliceSize;
// Fast deflate: on map data the stronger levels take three times as long for a tenth less.
constexpr int kDeflateLevel = 1;

// A raw deflate compressor, reset for each slice it deflates: its state of a few hundred
// kilobytes is made once per thread, not once per slice.
class SliceDeflater {
public:
    SliceDeflater()
    {
        if (deflateInit2(&stream_, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
    }
    ~SliceDeflater() { deflateEnd(&stream_); }
    SliceDeflater(const SliceDeflater&) = delete;
    SliceDeflater& operator=(const SliceDeflater&) = delete;

    // Deflates one slice, the parts joined in order, into `out`, referring to nothing before
    // it, so that it inflates on its own. Every slice but the last ends with a sync flush
    // (byte-aligned, not final) so the slices join into one stream. The output buffer is left
    // unfilled, so only the pages the compressed bytes take are ever touched.
    void deflateSlice(const std::vector<std::string_view>& parts, bool last, DeflatedSlice& out)
    {
        if (deflateReset(&stream_) != Z_OK)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
        out.inflated = 0;
        for (const std::string_view part : parts)
            out.inflated += part.size();
        std::size_t capacity = deflateBound(&stream_, static_cast<uLong>(out.inflated)) + 64;
        out.data.reset(new char[capacity]);
        std::size_t written = 0;
        for (std::size_t p = 0; p == 0 || p < parts.size(); ++p) {
            const std::string_view part = p < parts.size() ? parts[p] : std::string_view();
            const bool final = p + 1 >= parts.size();
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(part.data()));
            stream_.avail_in = static_cast<uInt>(part.size());
            for (;;) {
                stream_.next_out = reinterpret_cast<Bytef*>(out.data.get() + written);
                stream_.avail_out = static_cast<uInt>(capacity - written);
                const int result = deflate(&stream_, !final ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH);
                written = capacity - stream_.avail_out;
                if (result == Z_STREAM_ERROR)
                    throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
                if (stream_.avail_in == 0 && (!final || (stream_.avail_out > 0 && (!last || result == Z_STREAM_END))))
                    break;
                std::unique_ptr<char[]> larger(new char[2 * capacity]);
                std::memcpy(larger.get(), out.data.get(), written);
                out.data = std::move(larger);
                capacity *= 2;
            }
        }
        out.size = written;
        // Kept in a block of its size: the room left over would be held as long as the member,
        // and, in memory that served before, cost as much as the bytes it holds.
        if (capacity - written > kSpareDeflateRoom) {
            std::unique_ptr<char[]> exact(new char[written]);
            std::memcpy(exact.get(), out.data.get(), written);
            out.data = std::move(exact);
        }
    }

private:
    static constexpr std::size_t kSpareDeflateRoom = 16 * 1024;

    z_stream stream_{};
};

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
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::size_t i = 0; i < member_.slices.size(); ++i) {
        crc = crc32_combine64(crc, crcs_[i], static_cast<z_off64_t>(member_.slices[i].inflated));
        member_.size += member_.slices[i].inflated;
        member_.deflatedSize += member_.slices[i].size;
    }
    member_.crc = static_cast<std::uint32_t>(crc);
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
