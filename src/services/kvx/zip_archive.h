#pragma once
// ZIP archives (libzip): building one from members into memory or straight into a file, and
// reading members of one held in memory under a cap on the total bytes they inflate to.
#include "core/progress_range.h"
#include "core/user_error.h"
#include "platform/threads/thread_pool.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;

class QFileDevice;

namespace formloom {

struct ArchiveSink;
struct DeflatedMember;
class TextBlock;
class TextSink;

// A failure of encoding or decoding an archive; the message says what went wrong.
class ZipArchiveError : public UserError {
public:
    using UserError::UserError;
};

// Builds an archive whose members are deflated, carry one modification time, the Unix
// mode 0644 and UTF-8 names, in the order they are added. Large members are deflated in
// slices on all processor cores at once (the caller's thread and those of `executor` that
// are free), into one deflate stream that any reader inflates as usual. Each slice refers to
// nothing before it, and an extra field of the member lists the slices, so that ZipReader
// inflates them side by side too.
class ZipWriter {
public:
    // Members are cut into slices of this many bytes (and at the end of each piece added).
    static constexpr std::size_t kSliceSize = std::size_t(1) << 20;

    explicit ZipWriter(platform::Executor& executor = platform::ThreadPool::processPool(),
                       std::size_t sliceSize = kSliceSize);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Deflates `bytes` and adds them as a member. A member added under an existing name
    // replaces it in place.
    void add(const std::string& name, std::string_view bytes, std::time_t modified);
    // The same for a member whose bytes are the pieces joined in order.
    void add(const std::string& name, std::span<const std::string_view> pieces, std::time_t modified);
    // The same for a member whose bytes come in batches of pieces, in order: `next` gives the
    // next batch, and none once the member is complete. The slices that each batch completes
    // are deflated before the next is asked for, so only about a batch of the bytes is held at
    // once; the archive is the same as for the pieces joined. A failure of `next` (its
    // exception) leaves nothing added.
    void add(const std::string& name, const std::function<std::vector<std::string>()>& next, std::time_t modified);
    // The same for a member whose text is written in `runs` runs, side by side: `write(i, text)`
    // appends run i's text to `text`. Each run is deflated as soon as it is written, its slices
    // cut from its own start, so only about a run of the text per thread is held at once. A
    // failure of `write` leaves nothing added. The runs are written in `order` when it is
    // given (each run once), the largest first keeping a huge one from ending the member alone.
    void add(const std::string& name, std::size_t runs, const std::function<void(std::size_t, std::string&)>& write,
             std::time_t modified, std::span<const std::size_t> order = {});
    // The same, but `write(i, text, sink)` may hand the text written so far to `sink` as it
    // goes, and stretches written side by side, so that a huge run is never held whole: the
    // slices are then cut from each stretch's start.
    void add(const std::string& name, std::size_t runs,
             const std::function<void(std::size_t, std::string&, TextSink&)>& write, std::time_t modified,
             std::span<const std::size_t> order = {});

    // Encodes the archive and returns its bytes. Throws ZipArchiveError on failure.
    QByteArray finish();
    // Encodes the archive straight into `file` (open for writing, empty). Throws
    // ZipArchiveError, or the FileWriteError of a failed write.
    void finish(QFileDevice& file);

private:
    // Adds the deflated member under `name`.
    void store(const std::string& name, DeflatedMember member, std::time_t modified);
    [[noreturn]] void fail(const char* what);
    void close();

    platform::Executor& executor_;
    const std::size_t sliceSize_;
    std::unique_ptr<ArchiveSink> sink_;
    zip* archive_ = nullptr;
    std::uint64_t expectedSize_ = 0;
};

// Reads members of an archive held in memory.
class ZipReader {
public:
    // Opens `bytes` as an archive; `inflateLimit` caps the total size of all members read.
    // Large members are checked on the caller's thread and those of `executor` that are
    // free. With `reload`, which gives the same bytes again (from their file), the deflated
    // bytes of a member read in pieces are given back to the system as they are inflated,
    // and fetched again should a member be read again. Throws ZipArchiveError when the bytes
    // are not a readable ZIP archive.
    ZipReader(QByteArray bytes, std::uint64_t inflateLimit,
              platform::Executor& executor = platform::ThreadPool::processPool(),
              std::function<QByteArray()> reload = {});
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // The number of members, and the name of one of them.
    std::uint64_t memberCount() const;
    std::string memberName(std::uint64_t index) const;

    // The size a member's entry says it inflates to (0 when it says none).
    std::uint64_t statedSize(std::uint64_t index) const;

    // The index of the member named exactly `name`, or nothing.
    std::optional<std::uint64_t> find(const std::string& name) const;

    // The inflated bytes of a member, reporting the bytes inflated to `progress`. Throws
    // ZipArchiveError when the member is damaged or would take the total read past the
    // inflate limit, and OperationCancelledError once `progress` is cancelled.
    QByteArray read(std::uint64_t index, ProgressRange progress = {});
    // The bytes of a member read before, once more, without counting them against the
    // inflate limit again. Throws as read does.
    QByteArray readAgain(std::uint64_t index);
    // Inflates a deflated member piece by piece, handing each piece (at most kPieceSize
    // bytes) to `take` in order as soon as it is inflated, so that the member's bytes are never
    // held whole by the reader. A piece handed with a block lies in it, and stays valid as long
    // as the block is held; the member's next pieces follow it there. One handed without is
    // valid during the call only. False, with nothing counted against the inflate
    // limit, where read would fail, for a member whose deflated bytes cannot be found in
    // place, and once `take` returns false; read then gives the bytes or the failure. The
    // pieces handed over before a failure is known are not the member's: what `take` made of
    // them is to be dropped. The slices of a member that lists them (as ZipWriter does) are
    // inflated side by side on the threads of the executor that are free, straight into one
    // block that their pieces are handed in; false also when one of them does not inflate on
    // its own to exactly what it is listed as. Throws
    // OperationCancelledError once `progress` is cancelled.
    static constexpr std::size_t kPieceSize = std::size_t(256) << 10;
    using PieceTaker = std::function<bool(std::string_view piece, const std::shared_ptr<TextBlock>& block)>;
    bool readInPieces(std::uint64_t index, const PieceTaker& take, const ProgressRange& progress = {});

private:
    QByteArray read(std::uint64_t index, const ProgressRange& progress, bool charge);
    void open();
    // Fetches the bytes again when some given back lie in [begin, end) of them. Throws
    // ZipArchiveError when they are no longer those first read.
    void restore(std::size_t begin, std::size_t end);
    // Gives back the whole huge pages of [begin, end) of the bytes, when they can be fetched
    // again, and returns where the bytes not yet dealt with begin: `end`, the start of the
    // huge page it falls in, or `begin` when no whole huge page lies between them.
    std::size_t release(std::size_t begin, std::size_t end);

    platform::Executor& executor_;
    QByteArray bytes_;
    zip* archive_ = nullptr;
    std::uint64_t remaining_;
    std::function<QByteArray()> reload_;
    // What has been given back, and the checksum of the bytes taken before anything was.
    std::size_t releasedBegin_ = 0;
    std::size_t releasedEnd_ = 0;
    std::optional<std::uint32_t> bytesChecksum_;
};

} // namespace formloom
