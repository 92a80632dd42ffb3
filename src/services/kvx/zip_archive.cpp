#include "services/kvx/zip_archive.h"

#include "core/parallel_for.h"

#include <zip.h>
#include <zlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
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
    default:
        return libzipMessage(error);
    }
}

// Slices of this size are deflated (and checksummed) side by side; smaller members in one go.
constexpr std::size_t kSliceSize = std::size_t(1) << 20;
// Fast deflate: on map data the stronger levels take three times as long for a tenth less.
constexpr int kDeflateLevel = 1;
// Deflate looks back at most this far, so this much of the slice before primes each slice.
constexpr std::size_t kWindowSize = std::size_t(32) << 10;

// A member's bytes deflated: the raw deflate stream in slices, the CRC-32 and size of the
// input.
struct DeflatedSlice {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
};

struct DeflatedMember {
    std::vector<DeflatedSlice> slices;
    std::uint32_t crc = 0;
    std::uint64_t size = 0;
    std::uint64_t deflatedSize = 0;
};

// One slice of a member's input and the bytes just before it that prime the compressor.
struct InputSlice {
    std::string_view bytes;
    std::string_view window;
};

// Deflates one slice into `out`. Every slice but the last ends with a sync flush
// (byte-aligned, not final) so the slices join into one stream. The output buffer is left
// unfilled, so only the pages the compressed bytes take are ever touched.
void deflateSlice(const InputSlice& slice, bool last, DeflatedSlice& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, kDeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
    struct Ender {
        z_stream* stream;
        ~Ender() { deflateEnd(stream); }
    } ender{&stream};
    if (!slice.window.empty()) {
        deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(slice.window.data()),
                             static_cast<uInt>(slice.window.size()));
    }
    std::size_t capacity = deflateBound(&stream, static_cast<uLong>(slice.bytes.size())) + 64;
    out.data.reset(new char[capacity]);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(slice.bytes.data()));
    stream.avail_in = static_cast<uInt>(slice.bytes.size());
    std::size_t written = 0;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(out.data.get() + written);
        stream.avail_out = static_cast<uInt>(capacity - written);
        const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
        written = capacity - stream.avail_out;
        if (result == Z_STREAM_ERROR)
            throw ZipArchiveError(QStringLiteral("The archive could not be compressed."));
        if (stream.avail_in == 0 && stream.avail_out > 0 && (!last || result == Z_STREAM_END))
            break;
        std::unique_ptr<char[]> larger(new char[2 * capacity]);
        std::memcpy(larger.get(), out.data.get(), written);
        out.data = std::move(larger);
        capacity *= 2;
    }
    out.size = written;
}

DeflatedMember deflateMember(std::span<const std::string_view> pieces, const ProgressRange& progress,
                             platform::Executor& executor)
{
    std::vector<InputSlice> slices;
    std::string_view previous;
    for (const std::string_view piece : pieces) {
        for (std::size_t begin = 0; begin < piece.size(); begin += kSliceSize) {
            const std::string_view bytes = piece.substr(begin, kSliceSize);
            std::string_view window = begin > 0 ? piece.substr(0, begin) : previous;
            window = window.substr(window.size() - std::min(window.size(), kWindowSize));
            slices.push_back({bytes, window});
        }
        if (!piece.empty())
            previous = piece;
    }
    if (slices.empty())
        slices.push_back({});

    DeflatedMember member;
    member.slices.resize(slices.size());
    std::vector<uLong> crcs(slices.size());
    std::atomic<std::size_t> deflated{0};
    parallelFor(
        slices.size(),
        [&](std::size_t i) {
            progress.checkpoint(deflated++, slices.size());
            deflateSlice(slices[i], i + 1 == slices.size(), member.slices[i]);
            crcs[i] = crc32_z(0, reinterpret_cast<const Bytef*>(slices[i].bytes.data()), slices[i].bytes.size());
        },
        processorCount(), executor);
    progress.report(1.0);
    uLong crc = crc32_z(0, nullptr, 0);
    for (std::size_t i = 0; i < slices.size(); ++i) {
        crc = crc32_combine64(crc, crcs[i], static_cast<z_off64_t>(slices[i].bytes.size()));
        member.size += slices[i].bytes.size();
        member.deflatedSize += member.slices[i].size;
    }
    member.crc = static_cast<std::uint32_t>(crc);
    return member;
}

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
            crcs[i] =
                crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data() + begin), std::min(kSliceSize, size - begin));
        },
        processorCount(), executor);
    uLong crc = crcs[0];
    for (std::size_t i = 1; i < slices; ++i)
        crc = crc32_combine64(crc, crcs[i], static_cast<z_off64_t>(std::min(kSliceSize, size - i * kSliceSize)));
    return static_cast<std::uint32_t>(crc);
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

ZipWriter::ZipWriter(platform::Executor& executor) : executor_(executor)
{
    zip_error_t error;
    zip_error_init(&error);
    output_ = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (output_ != nullptr) {
        archive_ = zip_open_from_source(output_, ZIP_TRUNCATE, &error);
        if (archive_ == nullptr) {
            zip_source_free(output_);
            output_ = nullptr;
        } else {
            // The buffer outlives the archive: its bytes are read after closing.
            zip_source_keep(output_);
        }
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
    if (output_ != nullptr)
        zip_source_free(output_);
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

void ZipWriter::add(const std::string& name, std::span<const std::string_view> pieces, std::time_t modified,
                    ProgressRange progress)
{
    auto* state = new DeflatedSource;
    try {
        state->member = deflateMember(pieces, progress, executor_);
    } catch (...) {
        delete state;
        throw;
    }
    state->modified = modified;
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
}

QByteArray ZipWriter::finish()
{
    if (zip_close(archive_) < 0)
        fail("encoded");
    archive_ = nullptr;

    QByteArray bytes;
    if (zip_source_open(output_) < 0)
        throw ZipArchiveError(QStringLiteral("The archive could not be encoded."));
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(output_, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 && stat.size > 0) {
        bytes.resize(static_cast<qsizetype>(stat.size));
        const zip_int64_t read = zip_source_read(output_, bytes.data(), stat.size);
        if (read != static_cast<zip_int64_t>(stat.size))
            bytes.clear();
    }
    zip_source_close(output_);
    return bytes;
}

ZipReader::ZipReader(QByteArray bytes, std::uint64_t inflateLimit, platform::Executor& executor)
    : executor_(executor), bytes_(std::move(bytes)), remaining_(inflateLimit)
{
    // libzip takes no bytes at all for an archive without members; no file of ours is empty.
    if (bytes_.isEmpty())
        throw ZipArchiveError(QStringLiteral("The file is not a readable ZIP archive (it is empty)."));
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

std::optional<std::uint64_t> ZipReader::find(const std::string& name) const
{
    const zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

QByteArray ZipReader::read(std::uint64_t index, ProgressRange progress)
{
    progress.throwIfCanceled();
    const QString name = QString::fromStdString(memberName(index));
    auto damaged = [&name](const QString& reason) {
        return ZipArchiveError(QStringLiteral("The archive member %1 is damaged: %2.").arg(name, reason));
    };
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
    if (zip_stat_index(archive_, index, 0, &stat) < 0 || (stat.valid & kNeeded) != kNeeded)
        throw ZipArchiveError(QStringLiteral("The archive member %1 cannot be read.").arg(name));
    if (stat.size > remaining_ || stat.size > std::uint64_t(std::numeric_limits<qsizetype>::max() - 1)) {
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
                                  .arg(name, QString::fromUtf8(zip_strerror(archive_))));
    }
    struct Closer {
        zip_file_t* file;
        ~Closer() { zip_fclose(file); }
    } closer{file};

    // One spare byte shows a member that inflates to more than its stated size.
    QByteArray bytes(static_cast<qsizetype>(stat.size) + 1, Qt::Uninitialized);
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
        z_stream stream{};
        if (inflateInit2(&stream, -15) != Z_OK)
            throw damaged(QStringLiteral("it cannot be inflated"));
        struct Ender {
            z_stream* stream;
            ~Ender() { inflateEnd(stream); }
        } ender{&stream};
        char input[1 << 16];
        bool ended = false;
        while (!ended) {
            progress.checkpoint(got, stat.size);
            const zip_int64_t n = zip_fread(file, input, sizeof input);
            if (n < 0)
                throw damaged(QString::fromUtf8(zip_file_strerror(file)));
            if (n == 0)
                break;
            stream.next_in = reinterpret_cast<Bytef*>(input);
            stream.avail_in = static_cast<uInt>(n);
            while (stream.avail_in > 0 && !ended) {
                const std::uint64_t space = std::min<std::uint64_t>(room - got, std::numeric_limits<uInt>::max());
                if (space == 0)
                    break;
                stream.next_out = reinterpret_cast<Bytef*>(bytes.data() + got);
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
    }
    if (got != stat.size)
        throw damaged(QStringLiteral("its size does not match"));
    bytes.truncate(static_cast<qsizetype>(stat.size));
    if (deflated && checksum(bytes, executor_) != stat.crc)
        throw damaged(QStringLiteral("its checksum does not match"));
    remaining_ -= stat.size;
    progress.report(1.0);
    return bytes;
}

} // namespace formloom
