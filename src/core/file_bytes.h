#pragma once
// A whole file read into memory for a reader that takes it apart on several threads.
//
// Large files land in memory that the system is asked to back with huge pages, and are read
// in slices side by side: first writes to fresh memory cost a page fault per page, which
// on some machines is far slower than the copy itself.
#include "platform/threads/thread_pool.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>

namespace formloom {

class FileBytes {
public:
    // No bytes.
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Reads the whole file at `path`, on the calling thread and those of `executor` that are
    // free. Throws FileReadError, naming the file, when it cannot be opened or read.
    static FileBytes read(const QString& path, platform::Executor& executor = platform::ThreadPool::processPool());

    // The file's bytes.
    std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

private:
    void release() noexcept;

    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    // What was mapped for the bytes, when they were mapped (a large file), else 0.
    std::size_t mapped_ = 0;
};

// The whole file at `path` in a byte array, read as FileBytes::read reads it. Throws
// FileReadError, naming the file, when it cannot be opened or read.
QByteArray readWholeFileSideBySide(const QString& path,
                                   platform::Executor& executor = platform::ThreadPool::processPool());

} // namespace formloom
