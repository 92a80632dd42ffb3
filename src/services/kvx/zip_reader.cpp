#include "services/kvx/zip_archive.h"

#include "core/huge_pages.h"
#include "services/kvx/zip_slice_deflate.h"
#include "services/kvx/zip_stored_member.h"

#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace formloom {

using zip_detail::checksum;
using zip_detail::RawInflate;
using zip_detail::storedBytes;

namespace {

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

} // namespace

namespace zip_detail {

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

} // namespace zip_detail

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

std::size_t ZipReader::release(std::size_t begin, std::size_t end)
{
    if (!reload_ || end <= begin || !bytes_.isDetached())
        return end;
    // Only whole huge pages go: giving back part of one splits it, which flushes the
    // mappings of every core the reader's threads run on.
    constexpr std::uintptr_t kHugePage = kHugePageSize;
    const auto base = reinterpret_cast<std::uintptr_t>(bytes_.constData());
    const std::size_t from = ((base + begin + kHugePage - 1) & ~(kHugePage - 1)) - base;
    const std::size_t to = ((base + end) & ~(kHugePage - 1)) - base;
    if (to <= from)
        return begin;
    // The checksum tells the bytes fetched again from those first read.
    if (!bytesChecksum_)
        bytesChecksum_ = checksum(bytes_, executor_);
    releasePages(bytes_.data() + from, to - from);
    releasedBegin_ = releasedEnd_ > releasedBegin_ ? std::min(releasedBegin_, from) : from;
    releasedEnd_ = std::max(releasedEnd_, to);
    return to;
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
