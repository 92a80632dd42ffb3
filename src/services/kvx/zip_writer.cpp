/*
 * Builds a zip archive whose members are deflated before libzip sees them, by MemberDeflater or
 * deflateRuns, and which libzip only copies into place. `store` wraps each DeflatedMember in a
 * DeflatedSource callback that reports the member as deflated already with its CRC and sizes. For
 * a member of two to kMaxListedSlices slices, `store` also adds the extra field listing each
 * slice's sizes. libzip writes everything on `zip_close` through ArchiveSink, which targets a
 * QByteArray or a QFileDevice chosen by `finish`. Members are added first, then one `finish`
 * closes the archive; a sink failure is kept as an exception and rethrown after libzip gives up.
 */
#include "services/kvx/zip_archive.h"

#include "core/atomic_file.h"
#include "services/kvx/zip_slice_deflate.h"
#include "services/kvx/zip_slice_format.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <vector>

namespace formloom {

using zip_detail::kMaxListedSlice;
using zip_detail::kMaxListedSlices;
using zip_detail::kSliceFieldId;
using zip_detail::MemberDeflater;

namespace {

// Regular file, rw-r--r--; `store` shifts it into the upper 16 bits of the external attributes,
// where the mode goes for ZIP_OPSYS_UNIX.
constexpr zip_uint32_t kRegularFile0644 = S_IFREG | 0644;

QString libzipMessage(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

// A libzip source that hands over data deflated already, so libzip stores it as it is.
struct DeflatedSource {
    DeflatedMember member;
    // Read cursor: the slice being copied and how many of its bytes are already handed over.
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
        // Resetting the cursor lets libzip open the source again and read the member from its
        // start.
        case ZIP_SOURCE_OPEN:
            self->slice = 0;
            self->offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            auto* to = static_cast<char*>(data);
            std::size_t n = 0;
            // Fills `length` across slice boundaries; e.g. slices of 5 and 3 bytes with length 6
            // give 5 then 1, leaving offset 1 in slice 1; the next read gives 2, then 0 once every
            // slice is used. An empty slice is skipped, since its offset already equals its size.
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
            // The member's own sizes and CRC, computed while deflating; libzip writes them into
            // the headers as they are.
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
            // The source owns the state from `zip_source_function` on; this is where it is freed.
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

    // `finish` sets exactly one of these before closing.
    QByteArray* bytes = nullptr;
    QFileDevice* file = nullptr;
    // `position` is where the next write lands; `size` is the furthest end written so far, which
    // STAT reports.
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
        // Seeks only when the file is not already where the pending bytes belong.
        if (std::uint64_t(file->pos()) != pendingAt && !file->seek(qint64(pendingAt)))
            throw FileWriteError(file->errorString());
        writeAllBytes(*file, QByteArray::fromRawData(pending.data(), qsizetype(pending.size())));
        pending.clear();
    }

    // Flushes the pending bytes; false, with the failure kept, when that fails.
    bool flushed()
    {
        // A byte array is written directly, with nothing held back.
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
            // Stops before the end would overflow `qsizetype` and become a negative size.
            if (end > std::uint64_t(std::numeric_limits<qsizetype>::max())) {
                zip_error_set(&error, ZIP_ER_MEMORY, 0);
                return -1;
            }
            if (end > std::uint64_t(bytes->size())) {
                // Grow by half at least, so header rewrites and appends stay amortized.
                if (end > std::uint64_t(bytes->capacity()))
                    bytes->reserve(std::max<qsizetype>(qsizetype(end), bytes->capacity() + bytes->capacity() / 2));
                // E.g. capacity 100 and end 120 reserves max(120, 150) = 150; a write that falls
                // within the size overwrites in place.
                bytes->resize(qsizetype(end));
            }
            std::memcpy(bytes->data() + position, data, length);
        } else {
            try {
                // libzip goes back to complete each member's header: bytes that do not follow
                // the pending ones send those on their way first.
                if (!pending.empty() && pendingAt + pending.size() != position)
                    flushPending();
                // A fresh run of pending bytes starts at the current position.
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
        // Both targets advance the same way; `size` keeps the highest end, so seeking back to
        // rewrite a header does not shrink it.
        position += length;
        size = std::max(size, position);
        return zip_int64_t(length);
    }

    static zip_int64_t callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<ArchiveSink*>(state);
        switch (command) {
        case ZIP_SOURCE_COMMIT_WRITE:
            // Committing is the last chance to send held bytes; a failure keeps its exception for
            // `close`.
            return self->flushed() ? 0 : -1;
        case ZIP_SOURCE_OPEN:
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_ROLLBACK_WRITE:
        case ZIP_SOURCE_REMOVE:
        case ZIP_SOURCE_FREE:
            return 0;
        // Nothing is read back from the sink: these answer with zero.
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
            // Without a target no bytes can go anywhere, so writing fails here instead.
            if (self->bytes == nullptr && self->file == nullptr) {
                zip_error_set(&self->error, ZIP_ER_WRITE, 0);
                return -1;
            }
            // Every write session starts at offset 0 of an empty output.
            self->position = 0;
            self->size = 0;
            return 0;
        case ZIP_SOURCE_WRITE:
            return self->write(static_cast<const char*>(data), length);
        case ZIP_SOURCE_SEEK_WRITE: {
            // Resolves the offset against the current position and size; an offset that cannot be
            // resolved leaves the error set and fails. The next file write flushes pending bytes
            // first if it no longer follows them.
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

// The slice size is clamped to between 1 and kMaxListedSlice, so every listed slice stays within
// what the reader accepts: 0 becomes 1 and 16 MiB becomes 8 MiB. The sink is made first because
// libzip calls back into it.
ZipWriter::ZipWriter(platform::Executor& executor, std::size_t sliceSize)
    : executor_(executor), sliceSize_(std::clamp<std::size_t>(sliceSize, 1, kMaxListedSlice)),
      sink_(std::make_unique<ArchiveSink>())
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* output = zip_source_function_create(&ArchiveSink::callback, sink_.get(), &error);
    if (output != nullptr) {
        archive_ = zip_open_from_source(output, ZIP_TRUNCATE, &error);
        // libzip did not take the source, so it is freed here.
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

// Throws with libzip's last error for the archive; never returns.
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
    // The whole member is at hand, so one call with `last` deflates every slice.
    MemberDeflater deflater(sliceSize_, executor_);
    deflater.add(pieces, true);
    store(name, deflater.finish(), modified);
}

void ZipWriter::add(const std::string& name, const std::function<std::vector<std::string>()>& next,
                    std::time_t modified)
{
    MemberDeflater deflater(sliceSize_, executor_);
    // Batches until `next` returns an empty one.
    for (;;) {
        // One batch at a time: the one before is gone before the next is written.
        const std::vector<std::string> batch = next();
        if (batch.empty())
            break;
        const std::vector<std::string_view> pieces(batch.begin(), batch.end());
        deflater.add(pieces, false);
    }
    // No more bytes: deflates the slice held back from the last batch.
    deflater.add({}, true);
    store(name, deflater.finish(), modified);
}

void ZipWriter::add(const std::string& name, std::size_t runs,
                    const std::function<void(std::size_t, std::string&)>& write, std::time_t modified,
                    std::span<const std::size_t> order)
{
    // The same, for a writer that never hands text to the sink.
    add(
        name, runs, [&](std::size_t run, std::string& text, TextSink&) { write(run, text); }, modified, order);
}

void ZipWriter::add(const std::string& name, std::size_t runs,
                    const std::function<void(std::size_t, std::string&, TextSink&)>& write, std::time_t modified,
                    std::span<const std::size_t> order)
{
    store(name, zip_detail::deflateRuns(runs, write, order, sliceSize_, executor_), modified);
}

void ZipWriter::store(const std::string& name, DeflatedMember member, std::time_t modified)
{
    // On the heap because the source deletes it on ZIP_SOURCE_FREE.
    auto* state = new DeflatedSource;
    state->member = std::move(member);
    state->modified = modified;
    // The member's data, its two headers and its name twice, for the archive's buffer.
    expectedSize_ += state->member.deflatedSize + 2 * name.size() + 128;
    // From here on the source owns the state and frees it with itself.
    zip_source_t* source = zip_source_function(archive_, &DeflatedSource::callback, state);
    if (source == nullptr) {
        // The source was not made, so the state is not owned yet and is deleted here.
        delete state;
        fail("built");
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        // The file was not added, so the source stays with the caller; freeing it frees the state
        // too.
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
    // One slice needs no list; past kMaxListedSlices the field would not fit, so no field is
    // written and the member is inflated in one stream. E.g. three slices make a 24-byte field.
    if (slices.size() > 1 && slices.size() <= kMaxListedSlices) {
        std::vector<zip_uint8_t> field;
        field.reserve(8 * slices.size());
        // Low byte first, matching `le32` in the reader.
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
    // All of the archive is written through the sink here; a kept sink failure is raised in place
    // of libzip's message.
    const int closed = zip_close(archive_);
    if (closed < 0) {
        if (sink_->failure)
            std::rethrow_exception(sink_->failure);
        fail("encoded");
    }
    // Cleared so the destructor does not discard an archive already closed.
    archive_ = nullptr;
    // Bytes still held for the file after libzip's last write are sent now.
    if (!sink_->flushed())
        std::rethrow_exception(sink_->failure);
}

QByteArray ZipWriter::finish()
{
    QByteArray bytes;
    // A starting capacity from the sizes summed in `store`, capped at int's maximum.
    bytes.reserve(qsizetype(std::min<std::uint64_t>(expectedSize_, std::uint64_t(std::numeric_limits<int>::max()))));
    // Set just before closing, since the sink writes only during `close`.
    sink_->bytes = &bytes;
    close();
    return bytes;
}

void ZipWriter::finish(QFileDevice& file)
{
    sink_->file = &file;
    close();
}

} // namespace formloom
