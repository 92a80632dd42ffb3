#include "core/file_bytes.h"

#include "core/atomic_file.h"
#include "core/huge_pages.h"
#include "core/parallel_for.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace formloom {

namespace {

// Below this a file is read in one call into an ordinary buffer.
constexpr std::size_t kLargeFile = std::size_t(8) << 20;
constexpr std::size_t kHugePage = kHugePageSize;
// Large files are read in slices of this size side by side.
constexpr std::size_t kSliceSize = std::size_t(4) << 20;

[[noreturn]] void failRead(const QString& path, const QString& reason)
{
    throw FileReadError(QStringLiteral("Could not read \"%1\": %2.").arg(QFileInfo(path).fileName(), reason));
}

// Reads up to `length` bytes at `offset`; fewer only at the end of the file. Returns the
// bytes read, or -1 with errno set.
std::int64_t readAt(int fd, std::uint8_t* to, std::size_t length, std::uint64_t offset)
{
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, to + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}

// Reads `size` bytes of the file open as `fd` into `to`, slices side by side, and returns
// how many there were: a file that shrinks meanwhile ends at the first slice that comes up
// short.
std::size_t readSlices(int fd, const QString& path, std::uint8_t* to, std::size_t size, platform::Executor& executor)
{
    const std::size_t slices = std::max<std::size_t>(1, (size + kSliceSize - 1) / kSliceSize);
    std::vector<std::int64_t> got(slices, 0);
    std::vector<int> errors(slices, 0);
    parallelFor(
        slices,
        [&](std::size_t slice) {
            const std::size_t begin = slice * kSliceSize;
            const std::size_t length = std::min(kSliceSize, size - std::min(size, begin));
            got[slice] = readAt(fd, to + begin, length, begin);
            if (got[slice] < 0)
                errors[slice] = errno;
        },
        processorCount(), executor);
    std::size_t total = 0;
    for (std::size_t slice = 0; slice < slices; ++slice) {
        if (got[slice] < 0)
            failRead(path, QString::fromLocal8Bit(std::strerror(errors[slice])));
        total += static_cast<std::size_t>(got[slice]);
        if (total < std::min(size, (slice + 1) * kSliceSize))
            break;
    }
    return total;
}

// The file at `path` opened for reading, and its size; throws FileReadError naming it.
std::size_t openForReading(QFile& file, const QString& path)
{
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileReadError(
            QStringLiteral("Could not open \"%1\": %2.").arg(QFileInfo(path).fileName(), file.errorString()));
    const qint64 stated = file.size();
    if (stated < 0 || std::uint64_t(stated) > std::uint64_t(std::numeric_limits<qsizetype>::max()) - kHugePage)
        failRead(path, QStringLiteral("it is too large"));
    return static_cast<std::size_t>(stated);
}

} // namespace

FileBytes::~FileBytes()
{
    release();
}

FileBytes::FileBytes(FileBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{}

FileBytes& FileBytes::operator=(FileBytes&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

void FileBytes::release() noexcept
{
    if (mapped_ > 0)
        unmapPages({data_, mapped_});
    else
        delete[] data_;
    data_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

FileBytes FileBytes::read(const QString& path, platform::Executor& executor)
{
    QFile file(path);
    const std::size_t size = openForReading(file, path);
    const int fd = file.handle();

    FileBytes result;
    if (size < kLargeFile) {
        result.data_ = new std::uint8_t[std::max<std::size_t>(size, 1)];
    } else {
        const PageMapping mapping = mapHugePageAligned(size);
        if (mapping.data == nullptr)
            failRead(path, QString::fromLocal8Bit(std::strerror(ENOMEM)));
        result.data_ = static_cast<std::uint8_t*>(mapping.data);
        result.mapped_ = mapping.size;
    }

    result.size_ = readSlices(fd, path, result.data_, size, executor);
    return result;
}

QByteArray readWholeFileSideBySide(const QString& path, platform::Executor& executor)
{
    QFile file(path);
    const std::size_t size = openForReading(file, path);
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    adviseHugePages(bytes.data(), size);
    bytes.truncate(static_cast<qsizetype>(
        readSlices(file.handle(), path, reinterpret_cast<std::uint8_t*>(bytes.data()), size, executor)));
    return bytes;
}

} // namespace formloom
