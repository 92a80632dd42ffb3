#include "services/kvx/zip_archive.h"

#include "core/parallel_for.h"
#include "core/work_ahead.h"

#include "core/atomic_file.h"
#include "core/huge_pages.h"
#include "platform/threads/thread_name.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace formloom {

namespace {

constexpr zip_uint32_t kRegularFile0644 = S_IFREG | 0644;

QString libzipMessage(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// What is wrong with an archive that libzip refuses to open, said of the file where
// libzip's own words ("File already exists", "No such file") would mislead.
QString openFailureReason(zip_error_t* error)
{
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_EXISTS:
        return QStringLiteral("two of its members have the same name");
    case ZIP_ER_NOENT:
    case ZIP_ER_INCONS:
        return QStringLiteral("its directory of members is damaged");
    case ZIP_ER_SEEK:
    case ZIP_ER_READ:
    case ZIP_ER_EOF:
        return QStringLiteral("its directory of members points past the end of the file");
    case ZIP_ER_NOZIP:
        return QStringLiteral("no directory of members was found in it");
    default:
        // The library's own words ("Multi-disk zip archives not supported" for one changed
        // byte) would send a person looking for a fault the file does not have.
        return QStringLiteral("it is damaged");
    }
}

// Why a member of an archive that opened cannot be read, in the reader's words.
QString memberFailureReason(zip_t* archive)
{
    switch (zip_error_code_zip(zip_get_error(archive))) {
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return QStringLiteral("it is encrypted");
    case ZIP_ER_COMPNOTSUPP:
        return QStringLiteral("it is compressed by a method packages do not use");
    default:
        return QStringLiteral("it is damaged");
    }
}

// Slices of this size are checksummed side by side.
constexpr std::size_t kSliceSize = ZipWriter::kSliceSize;
// Fast deflate: on map data the stronger levels take three times as long for a tenth less.
constexpr int kDeflateLevel = 1;

// The extra field (in the central directory) that lists a member's deflate slices: for each,
// in order, its inflated and its deflated size, both 32-bit little-endian. Other readers
// skip it; this one inflates the slices side by side.
constexpr zip_uint16_t kSliceFieldId = 0x4c46;
// A member's extra fields take at most 64 KiB in all; this leaves room for the others.
constexpr std::size_t kMaxListedSlices = (0xFFFF - 1024) / 8;
// A listed slice inflates to at most this much, or the member is inflated in one stream.
constexpr std::size_t kMaxListedSlice = std::size_t(8) << 20;

} // namespace

// A member's bytes deflated: the raw deflate stream in slices, the CRC-32 and size of the
// input.
struct DeflatedSlice {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    std::size_t inflated = 0;
};

struct DeflatedMember {
    std::vector<DeflatedSlice> slices;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t deflatedSize = 0;
};

namespace {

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

// Deflates a member whose bytes come in batches, in order: the slices are `sliceSize` bytes of
// all the batches joined, whatever their sizes, and each batch's slices are deflated side by
// side before the next is taken, so that no more than a batch of the bytes is held at once.
class MemberDeflater {
public:
    MemberDeflater(std::size_t sliceSize, platform::Executor& executor) : sliceSize_(sliceSize), executor_(executor) {}

    // Takes the next bytes of the member, the pieces joined, and deflates the slices they
    // complete; the last slice (whole or not) is kept back, copied, in case more bytes follow.
    // With `last`, the pieces end the member and every slice is deflated.
    void add(std::span<const std::string_view> pieces, bool last)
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

    DeflatedMember finish()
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

private:
    void deflate(const std::vector<std::vector<std::string_view>>& slices, bool last)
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

    const std::size_t sliceSize_;
    platform::Executor& executor_;
    std::string carry_; // the bytes of the slice kept back
    DeflatedMember member_;
    std::vector<uLong> crcs_;
};

// The CRC-32 of `bytes`, slices summed side by side.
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

// A raw inflate state (no zlib or gzip header), ended with its holder; not `ready` when zlib
// could not make one.
struct RawInflate {
    RawInflate() : ready(inflateInit2(&stream, -15) == Z_OK) {}
    ~RawInflate()
    {
        if (ready)
            inflateEnd(&stream);
    }
    RawInflate(const RawInflate&) = delete;
    RawInflate& operator=(const RawInflate&) = delete;

    z_stream stream{};
    const bool ready;
};

// Inflates the raw deflate stream that `file` yields into `out` (at most `room` bytes) step by
// step, saying how damaged data is damaged: the slow path, taken only once the one-call inflate
// has refused the member.
std::uint64_t inflateStreaming(zip_file_t* file, char* out, std::uint64_t room, const QString& name)
{
    auto damaged = [&name](const QString& reason) {
        return ZipArchiveError(QStringLiteral("The archive member %1 is damaged: %2.").arg(name, reason));
    };
    RawInflate inflater;
    if (!inflater.ready)
        throw damaged(QStringLiteral("it cannot be inflated"));
    z_stream& stream = inflater.stream;
    std::vector<char> input(std::size_t(1) << 16);
    std::uint64_t got = 0;
    bool ended = false;
    while (!ended) {
        const zip_int64_t n = zip_fread(file, input.data(), input.size());
        if (n < 0)
            throw damaged(QString::fromUtf8(zip_file_strerror(file)));
        if (n == 0)
            break;
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(n);
        while (stream.avail_in > 0 && !ended) {
            const std::uint64_t space = std::min<std::uint64_t>(room - got, std::numeric_limits<uInt>::max());
            if (space == 0)
                break;
            stream.next_out = reinterpret_cast<Bytef*>(out + got);
            stream.avail_out = static_cast<uInt>(space);
            const int result = inflate(&stream, Z_NO_FLUSH);
            got += space - stream.avail_out;
            if (result == Z_STREAM_END)
                ended = true;
            else if (result != Z_OK)
                throw damaged(QStringLiteral("its deflate data is invalid"));
        }
        if (got == room)
            break;
    }
    if (!ended && got < room)
        throw damaged(QStringLiteral("its deflate data ends early"));
    return got;
}

std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// Where the stored (deflated) bytes of the member at `index` of the central directory sit in
// the archive's bytes, found by the directory and the member's local header, every offset
// checked against the bytes there are. Nothing for an archive in the 64-bit form, or one
// whose records do not agree with `compressedSize`: such a member is read through libzip.
std::optional<std::string_view> storedBytes(QByteArrayView archive, zip_uint64_t index, std::uint64_t compressedSize)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(archive.data());
    const std::size_t size = static_cast<std::size_t>(archive.size());
    constexpr std::size_t kEndRecord = 22, kDirectoryRecord = 46, kLocalHeader = 30;
    if (size < kEndRecord)
        return std::nullopt;
    // The end record, whose comment runs to the end of the archive.
    std::size_t end = size - kEndRecord;
    const std::size_t lowest = size - std::min(size, kEndRecord + 0xFFFF);
    for (;; --end) {
        if (le32(bytes + end) == 0x06054b50 && end + kEndRecord + le16(bytes + end + 20) == size)
            break;
        if (end == lowest)
            return std::nullopt;
    }
    const std::uint32_t entries = le16(bytes + end + 10);
    std::uint64_t at = le32(bytes + end + 16);
    if (entries == 0xFFFF || at == 0xFFFFFFFF || index >= entries)
        return std::nullopt;
    for (zip_uint64_t i = 0;; ++i) {
        if (at + kDirectoryRecord > end || le32(bytes + at) != 0x02014b50)
            return std::nullopt;
        const unsigned char* record = bytes + at;
        if (i == index) {
            const std::uint64_t stored = le32(record + 20);
            const std::uint64_t local = le32(record + 42);
            if (stored != compressedSize || local + kLocalHeader > size || le32(bytes + local) != 0x04034b50)
                return std::nullopt;
            const std::uint64_t data = local + kLocalHeader + le16(bytes + local + 26) + le16(bytes + local + 28);
            if (data > size || size - data < stored)
                return std::nullopt;
            return std::string_view(archive.data() + data, stored);
        }
        at += kDirectoryRecord + le16(record + 28) + le16(record + 30) + le16(record + 32);
    }
}

// Inflates the member `file` (opened raw) into `out` in one call, and returns the bytes it
// inflated to (at most `room`). The deflated bytes are read where they stand in `archive`
// when they can be found there, else copied out through libzip. A refused stream is
// inflated again step by step, which says how it is damaged; so is one whose stated
// deflated size is more than the archive holds, before anything is reserved for it.
std::uint64_t inflateWhole(zip_t* archive, zip_uint64_t index, zip_file_t* file, const zip_stat_t& stat,
                           QByteArrayView archiveBytes, char* out, std::uint64_t room, const QString& name)
{
    if ((stat.valid & ZIP_STAT_COMP_SIZE) == 0 || stat.comp_size > std::uint64_t(archiveBytes.size()))
        return inflateStreaming(file, out, room, name);
    std::unique_ptr<char[]> input;
    std::string_view stored;
    if (const std::optional<std::string_view> inPlace = storedBytes(archiveBytes, index, stat.comp_size)) {
        stored = *inPlace;
    } else {
        input.reset(new char[std::max<std::uint64_t>(stat.comp_size, 1)]);
        std::uint64_t read = 0;
        while (read < stat.comp_size) {
            const zip_int64_t n = zip_fread(file, input.get() + read, stat.comp_size - read);
            if (n <= 0)
                break;
            read += static_cast<std::uint64_t>(n);
        }
        stored = std::string_view(input.get(), read);
    }
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
    std::size_t got = 0;
    if (stored.size() == stat.comp_size && decompressor != nullptr &&
        libdeflate_deflate_decompress(decompressor.get(), stored.data(), stored.size(), out, room, &got) ==
            LIBDEFLATE_SUCCESS) {
        return got;
    }
    input.reset();
    zip_file_t* again = zip_fopen_index(archive, index, ZIP_FL_COMPRESSED);
    if (again == nullptr)
        throw ZipArchiveError(
            QStringLiteral("The archive member %1 is damaged: its deflate data is invalid.").arg(name));
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{again};
    return inflateStreaming(again, out, room, name);
}

// A libzip source that hands over data deflated already, so libzip stores it as it is.
struct DeflatedSource {
    DeflatedMember member;
    std::size_t slice = 0;
    std::size_t offset = 0;
    std::time_t modified = 0;
    zip_error_t error;

    DeflatedSource() { zip_error_init(&error); }
    ~DeflatedSource() { zip_error_fini(&error); }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<DeflatedSource*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            self->slice = 0;
            self->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* to = static_cast<char*>(data);
            std::size_t n = 0;
            while (n < length && self->slice < self->member.slices.size()) {
                const DeflatedSlice& slice = self->member.slices[self->slice];
                const std::size_t take = std::min<std::size_t>(length - n, slice.size - self->offset);
                std::memcpy(to + n, slice.data.get() + self->offset, take);
                n += take;
                self->offset += take;
                if (self->offset == slice.size) {
                    ++self->slice;
                    self->offset = 0;
                }
            }
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME |
                          ZIP_STAT_ENCRYPTION_METHOD;
            stat->size = self->member.size;
            stat->comp_size = self->member.deflatedSize;
            stat->comp_method = ZIP_CM_DEFLATE;
            stat->crc = self->member.crc;
            stat->mtime = self->modified;
            stat->encryption_method = ZIP_EM_NONE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

} // namespace

// Where libzip writes the finished archive: a byte array or an open file (the temporary file
// of an atomic save), at positions libzip chooses, since it goes back to complete each
// member's header. A failure of the file is kept to be raised once libzip has given up.
struct ArchiveSink {
    // Writes into a file are gathered into chunks of this size: libzip hands over a few
    // kilobytes at a time.
    static constexpr std::size_t kFileChunk = std::size_t(1) << 20;

    QByteArray* bytes = nullptr;
    QFileDevice* file = nullptr;
    std::uint64_t position = 0;
    std::uint64_t size = 0;
    // Bytes for the file not written yet, and where they go.
    std::vector<char> pending;
    std::uint64_t pendingAt = 0;
    std::exception_ptr failure;
    zip_error_t error;

    ArchiveSink() { zip_error_init(&error); }
    ~ArchiveSink() { zip_error_fini(&error); }

    // Writes the pending bytes to the file. Throws FileWriteError.
    void flushPending()
    {
        if (pending.empty())
            return;
        if (std::uint64_t(file->pos()) != pendingAt && !file->seek(qint64(pendingAt)))
            throw FileWriteError(file->errorString());
        writeAllBytes(*file, QByteArray::fromRawData(pending.data(), qsizetype(pending.size())));
        pending.clear();
    }

    // Flushes the pending bytes; false, with the failure kept, when that fails.
    bool flushed()
    {
        if (file == nullptr)
            return true;
        try {
            flushPending();
            return true;
        } catch (...) {
            failure = std::current_exception();
            zip_error_set(&error, ZIP_ER_WRITE, 0);
            return false;
        }
    }

    zip_int64_t write(const char* data, std::uint64_t length)
    {
        if (bytes != nullptr) {
            const std::uint64_t end = position + length;
            if (end > std::uint64_t(std::numeric_limits<qsizetype>::max())) {
                zip_error_set(&error, ZIP_ER_MEMORY, 0);
                return -1;
            }
            if (end > std::uint64_t(bytes->size())) {
                // Grow by half at least, so header rewrites and appends stay amortized.
                if (end > std::uint64_t(bytes->capacity()))
                    bytes->reserve(std::max<qsizetype>(qsizetype(end), bytes->capacity() + bytes->capacity() / 2));
                bytes->resize(qsizetype(end));
            }
            std::memcpy(bytes->data() + position, data, length);
        } else {
            try {
                // libzip goes back to complete each member's header: bytes that do not follow
                // the pending ones send those on their way first.
                if (!pending.empty() && pendingAt + pending.size() != position)
                    flushPending();
                if (pending.empty()) {
                    pendingAt = position;
                    pending.reserve(kFileChunk);
                }
                pending.insert(pending.end(), data, data + length);
                if (pending.size() >= kFileChunk)
                    flushPending();
            } catch (...) {
                failure = std::current_exception();
                zip_error_set(&error, ZIP_ER_WRITE, 0);
                return -1;
            }
        }
        position += length;
        size = std::max(size, position);
        return zip_int64_t(length);
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ArchiveSink*>(state);
        switch (command) {
        case ZIP_SOURCE_COMMIT_WRITE:
            return self->flushed() ? 0 : -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->valid = ZIP_STAT_SIZE;
            stat->size = self->size;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_BEGIN_WRITE:
            if (self->bytes == nullptr && self->file == nullptr) {
                zip_error_set(&self->error, ZIP_ER_WRITE, 0);
                return -1;
            }
            self->position = 0;
            self->size = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            return self->write(static_cast<const char*>(data), length);
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t at =
                zip_source_seek_compute_offset(self->position, self->size, data, length, &self->error);
            if (at < 0)
                return -1;
            self->position = std::uint64_t(at);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return zip_int64_t(self->position);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                                  ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
                                                  ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

ZipWriter::ZipWriter(platform::Executor& executor, std::size_t sliceSize)
    : executor_(executor), sliceSize_(std::clamp<std::size_t>(sliceSize, 1, kMaxListedSlice)),
      sink_(std::make_unique<ArchiveSink>())
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* output = zip_source_function_create(&ArchiveSink::callback, sink_.get(), &error);
    if (output != nullptr) {
        archive_ = zip_open_from_source(output, ZIP_TRUNCATE, &error);
        if (archive_ == nullptr)
            zip_source_free(output);
    }
    if (archive_ == nullptr) {
        const QString message = libzipMessage(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(QStringLiteral("The archive could not be created: %1.").arg(message));
    }
    zip_error_fini(&error);
}

ZipWriter::~ZipWriter()
{
    if (archive_ != nullptr)
        zip_discard(archive_);
}

void ZipWriter::fail(const char* what)
{
    const QString message = QString::fromUtf8(zip_strerror(archive_));
    throw ZipArchiveError(QStringLiteral("The archive could not be %1: %2.").arg(QLatin1String(what), message));
}

void ZipWriter::add(const std::string& name, std::string_view bytes, std::time_t modified)
{
    add(name, std::span<const std::string_view>(&bytes, 1), modified);
}

void ZipWriter::add(const std::string& name, std::span<const std::string_view> pieces, std::time_t modified)
{
    MemberDeflater deflater(sliceSize_, executor_);
    deflater.add(pieces, true);
    store(name, deflater.finish(), modified);
}

void ZipWriter::add(const std::string& name, const std::function<std::vector<std::string>()>& next,
                    std::time_t modified)
{
    MemberDeflater deflater(sliceSize_, executor_);
    for (;;) {
        // One batch at a time: the one before is gone before the next is written.
        const std::vector<std::string> batch = next();
        if (batch.empty())
            break;
        const std::vector<std::string_view> pieces(batch.begin(), batch.end());
        deflater.add(pieces, false);
    }
    deflater.add({}, true);
    store(name, deflater.finish(), modified);
}

void ZipWriter::store(const std::string& name, DeflatedMember member, std::time_t modified)
{
    auto* state = new DeflatedSource;
    state->member = std::move(member);
    state->modified = modified;
    // The member's data, its two headers and its name twice, for the archive's buffer.
    expectedSize_ += state->member.deflatedSize + 2 * name.size() + 128;
    // From here on the source owns the state and frees it with itself.
    zip_source_t* source = zip_source_function(archive_, &DeflatedSource::callback, state);
    if (source == nullptr) {
        delete state;
        fail("built");
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        fail("built");
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_file_set_mtime(archive_, at, modified, 0) < 0 ||
        zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX, kRegularFile0644 << 16) < 0) {
        fail("built");
    }
    // The list of slices, for a member of several; a member replaced keeps none of the old one's.
    zip_file_extra_field_delete_by_id(archive_, at, kSliceFieldId, ZIP_EXTRA_FIELD_ALL, ZIP_FL_CENTRAL);
    const std::vector<DeflatedSlice>& slices = state->member.slices;
    if (slices.size() > 1 && slices.size() <= kMaxListedSlices) {
        std::vector<zip_uint8_t> field;
        field.reserve(8 * slices.size());
        auto put = [&field](std::size_t value) {
            for (int shift = 0; shift < 32; shift += 8)
                field.push_back(static_cast<zip_uint8_t>(value >> shift));
        };
        for (const DeflatedSlice& slice : slices) {
            put(slice.inflated);
            put(slice.size);
        }
        if (zip_file_extra_field_set(archive_, at, kSliceFieldId, ZIP_EXTRA_FIELD_NEW, field.data(),
                                     static_cast<zip_uint16_t>(field.size()), ZIP_FL_CENTRAL) < 0)
            fail("built");
    }
}

void ZipWriter::close()
{
    const int closed = zip_close(archive_);
    if (closed < 0) {
        if (sink_->failure)
            std::rethrow_exception(sink_->failure);
        fail("encoded");
    }
    archive_ = nullptr;
    if (!sink_->flushed())
        std::rethrow_exception(sink_->failure);
}

QByteArray ZipWriter::finish()
{
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<std::uint64_t>(expectedSize_, std::uint64_t(std::numeric_limits<int>::max()))));
    sink_->bytes = &bytes;
    close();
    return bytes;
}

void ZipWriter::finish(QFileDevice& file)
{
    sink_->file = &file;
    close();
}

ZipReader::ZipReader(QByteArray bytes, std::uint64_t inflateLimit, platform::Executor& executor,
                     std::function<QByteArray()> reload)
    : executor_(executor), bytes_(std::move(bytes)), remaining_(inflateLimit), reload_(std::move(reload))
{
    // libzip takes no bytes at all for an archive without members; no file of ours is empty.
    if (bytes_.isEmpty())
        throw ZipArchiveError(QStringLiteral("The file is not a readable ZIP archive (it is empty)."));
    open();
}

void ZipReader::open()
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error);
    if (source != nullptr) {
        archive_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (archive_ == nullptr)
            zip_source_free(source);
    }
    if (archive_ == nullptr) {
        const QString message = openFailureReason(&error);
        zip_error_fini(&error);
        throw ZipArchiveError(QStringLiteral("The file is not a readable ZIP archive (%1).").arg(message));
    }
    zip_error_fini(&error);
}

ZipReader::~ZipReader()
{
    if (archive_ != nullptr)
        zip_discard(archive_);
}

std::uint64_t ZipReader::memberCount() const
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

std::string ZipReader::memberName(std::uint64_t index) const
{
    const char* name = zip_get_name(archive_, index, 0);
    return name != nullptr ? std::string(name) : std::string();
}

std::uint64_t ZipReader::statedSize(std::uint64_t index) const
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    return zip_stat_index(archive_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
}

std::optional<std::uint64_t> ZipReader::find(const std::string& name) const
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

QByteArray ZipReader::read(std::uint64_t index, ProgressRange progress)
{
    return read(index, progress, true);
}

QByteArray ZipReader::readAgain(std::uint64_t index)
{
    return read(index, {}, false);
}

void ZipReader::release(std::size_t begin, std::size_t end)
{
    if (!reload_ || end <= begin || !bytes_.isDetached())
        return;
    // The checksum tells the bytes fetched again from those first read.
    if (!bytesChecksum_)
        bytesChecksum_ = checksum(bytes_, executor_);
    releasePages(bytes_.data() + begin, end - begin);
    releasedBegin_ = releasedEnd_ > releasedBegin_ ? std::min(releasedBegin_, begin) : begin;
    releasedEnd_ = std::max(releasedEnd_, end);
}

void ZipReader::restore(std::size_t begin, std::size_t end)
{
    if (releasedEnd_ <= releasedBegin_ || end <= releasedBegin_ || begin >= releasedEnd_)
        return;
    QByteArray again = reload_();
    if (again.size() != bytes_.size() || checksum(again, executor_) != *bytesChecksum_)
        throw ZipArchiveError(QStringLiteral("The file changed while it was being read."));
    zip_discard(archive_);
    archive_ = nullptr;
    bytes_ = std::move(again);
    releasedBegin_ = releasedEnd_ = 0;
    open();
}

QByteArray ZipReader::read(std::uint64_t index, const ProgressRange& progress, bool charge)
{
    progress.throwIfCanceled();
    if (releasedEnd_ > releasedBegin_) {
        // A member whose place is not known may lie anywhere.
        zip_stat_t stat;
        zip_stat_init(&stat);
        const std::optional<std::string_view> stored =
            zip_stat_index(archive_, index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_COMP_SIZE) != 0
                ? storedBytes(bytes_, index, stat.comp_size)
                : std::nullopt;
        const std::size_t begin = stored ? std::size_t(stored->data() - bytes_.constData()) : 0;
        restore(begin, stored ? begin + stored->size() : std::size_t(bytes_.size()));
    }
    const QString name = QString::fromStdString(memberName(index));
    auto damaged = [&name](const QString& reason) {
        return ZipArchiveError(QStringLiteral("The archive member %1 is damaged: %2.").arg(name, reason));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if (zip_stat_index(archive_, index, 0, &stat) < 0 || (stat.valid & kNeeded) != kNeeded)
        throw ZipArchiveError(QStringLiteral("The archive member %1 cannot be read.").arg(name));
    if ((charge && stat.size > remaining_) || stat.size > std::uint64_t(std::numeric_limits<qsizetype>::max() - 1)) {
        throw ZipArchiveError(
            QStringLiteral("The archive member %1 inflates to more data than a package of this size can hold.")
                .arg(name));
    }
    // Deflated members are inflated here straight into their buffer; libzip serves the
    // other methods (and stored members) itself.
    const bool deflated = stat.comp_method == ZIP_CM_DEFLATE;
    zip_file_t* file = zip_fopen_index(archive_, index, deflated ? ZIP_FL_COMPRESSED : 0);
    if (file == nullptr) {
        throw ZipArchiveError(QStringLiteral("The archive member %1 cannot be read: %2.")
                                  .arg(name, memberFailureReason(archive_)));
    }
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};

    // One spare byte shows a member that inflates to more than its stated size.
    QByteArray bytes(static_cast<qsizetype>(stat.size) + 1, Qt::Uninitialized);
    adviseHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const std::uint64_t room = stat.size + 1;
    std::uint64_t got = 0;
    if (!deflated) {
        while (got < room) {
            const zip_int64_t n = zip_fread(file, bytes.data() + got, room - got);
            if (n < 0)
                throw damaged(QString::fromUtf8(zip_file_strerror(file)));
            if (n == 0)
                break;
            got += static_cast<std::uint64_t>(n);
        }
    } else {
        progress.checkpoint(0, stat.size);
        got = inflateWhole(archive_, index, file, stat, bytes_, bytes.data(), room, name);
    }
    if (got != stat.size)
        throw damaged(QStringLiteral("its size does not match"));
    bytes.truncate(static_cast<qsizetype>(stat.size));
    if (deflated && checksum(bytes, executor_) != stat.crc)
        throw damaged(QStringLiteral("its checksum does not match"));
    if (charge)
        remaining_ -= stat.size;
    progress.report(1.0);
    return bytes;
}

} // namespace formloom

namespace formloom {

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
    bool takeAll(const std::function<bool(std::string_view)>& take)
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
            if (!take(std::string_view(piece.data.get(), piece.size)))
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

// Inflates one listed slice on its own into `out`, which has room for one byte more than it
// is said to inflate to. True only when it uses all its bytes and makes exactly its size, and
// it either ends the stream (the last slice) or stops at a block boundary on a byte boundary,
// not after the final block, so the next slice starts where a fresh state starts. Such a slice
// ends with its sync flush: a copy of it with an empty final block appended is a whole stream,
// which inflates in one call. A slice that refers to bytes before it fails here, since it
// inflates with none before it; a slice that happens to inflate but not to what the whole
// stream gives there is caught by the member's checksum.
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
    return libdeflate_deflate_decompress_ex(inflater.decompressor.get(), input.data(), input.size(), out, inflated + 1,
                                            &used, &made) == LIBDEFLATE_SUCCESS &&
           used == input.size() && made == inflated;
}

// Inflates the listed slices of a member side by side, on threads of the executor that are
// free and on the caller's, a few slices ahead of the one being handed over, and hands their
// bytes over in order.
class ParallelSlices {
public:
    ParallelSlices(std::string_view deflated, const std::vector<ListedSlice>& slices, platform::Executor& executor)
        : deflated_(deflated), slices_(slices),
          ahead_(std::max<std::size_t>(1, processorCount() / 2) + 2, std::max<std::size_t>(1, processorCount() / 2) + 1,
                 executor)
    {}
    ParallelSlices(const ParallelSlices&) = delete;
    ParallelSlices& operator=(const ParallelSlices&) = delete;

    // Hands the member's bytes to `take` in pieces of at most `pieceSize`, calling `handed`
    // with the end of each slice's deflated bytes once its bytes are all handed over. True
    // when every slice inflated soundly and `take` took every piece; `crc` is then the
    // checksum of the member's bytes.
    bool run(const std::function<bool(std::string_view)>& take, const std::function<void(std::size_t)>& handed,
             std::size_t pieceSize, std::uint32_t& crc)
    {
        crc = 0;
        std::size_t queued = 0;
        for (std::size_t i = 0; i < slices_.size(); ++i) {
            // The slices are queued a window ahead of the one handed over.
            for (; queued < slices_.size() && queued < i + kQueuedAhead; ++queued)
                ahead_.push([this, queued] { return inflate(queued); });
            Inflated slot = ahead_.takeNext();
            if (!slot.sound)
                return false;
            const ListedSlice& slice = slices_[i];
            for (std::size_t at = 0; at < slice.inflated; at += pieceSize) {
                if (!take(std::string_view(slot.data.get() + at, std::min(pieceSize, slice.inflated - at))))
                    return false;
            }
            crc = static_cast<std::uint32_t>(crc32_combine64(crc, slot.crc, static_cast<z_off64_t>(slice.inflated)));
            {
                const std::lock_guard lock(mutex_);
                spareBuffers_.push_back({std::move(slot.data), slot.room});
            }
            handed(slice.deflatedAt + slice.deflated);
        }
        return true;
    }

private:
    // Slices queued past the one being handed over; the queue's window bounds those inflated.
    static constexpr std::size_t kQueuedAhead = 64;

    struct Inflated {
        std::unique_ptr<char[]> data;
        std::size_t room = 0; // of data
        std::uint32_t crc = 0;
        bool sound = false;
    };

    // Inflates slice `index` into a buffer of its own, with a decompressor no other thread
    // uses meanwhile.
    Inflated inflate(std::size_t index)
    {
        const ListedSlice& slice = slices_[index];
        Inflated slot;
        std::unique_ptr<SliceInflater> inflater;
        {
            // Buffers of slices handed over serve again: written once already, they take no
            // page faults. Decompressors are made once for each thread at work.
            const std::lock_guard lock(mutex_);
            const auto fits = std::find_if(spareBuffers_.begin(), spareBuffers_.end(),
                                           [&](const Inflated& spare) { return spare.room > slice.inflated; });
            if (fits != spareBuffers_.end()) {
                slot.data = std::move(fits->data);
                slot.room = fits->room;
                spareBuffers_.erase(fits);
            }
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
            if (slot.room <= slice.inflated) {
                slot.data.reset(new char[slice.inflated + 1]);
                slot.room = slice.inflated + 1;
            }
            slot.sound = inflateSlice(*inflater, deflated_.substr(slice.deflatedAt, slice.deflated), slot.data.get(),
                                      slice.inflated, index + 1 == slices_.size());
            if (slot.sound)
                slot.crc = static_cast<std::uint32_t>(libdeflate_crc32(0, slot.data.get(), slice.inflated));
        } catch (...) {
            slot.sound = false;
        }
        const std::lock_guard lock(mutex_);
        spareInflaters_.push_back(std::move(inflater));
        return slot;
    }

    const std::string_view deflated_;
    const std::vector<ListedSlice>& slices_;
    std::mutex mutex_;
    std::vector<Inflated> spareBuffers_;
    std::vector<std::unique_ptr<SliceInflater>> spareInflaters_;
    // Last, so that it ends first: the slices being inflated use the members above.
    WorkAhead<Inflated> ahead_;
};

} // namespace

bool ZipReader::readInPieces(std::uint64_t index, const std::function<bool(std::string_view)>& take,
                             const ProgressRange& progress)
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
    // megabyte at a time.
    std::size_t releasedUpTo = storedAt;
    const auto releaseUpTo = [&](std::size_t end) {
        if (end - releasedUpTo >= (std::size_t(1) << 20)) {
            release(releasedUpTo, end);
            releasedUpTo = end;
        }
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
    const auto takeAndReport = [&](std::string_view piece) {
        if (!take(piece))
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
        whole = ParallelSlices(deflated, slices, executor_)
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
                              return takeAndReport(std::string_view(piece.get(), size));
                          });
    }
    if (!whole)
        return false;
    remaining_ -= stat.size;
    progress.report(1.0);
    return true;
}

} // namespace formloom
