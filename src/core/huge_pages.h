#pragma once
// Asking the system to back large buffers with huge pages, so that filling a fresh buffer
// takes one page fault per 2 MiB instead of one per 4 KiB, and giving back the pages of a
// large buffer that has been read for the last time before the buffer itself is freed.
#include "platform/threads/thread_pool.h"

#include <cstddef>

namespace formloom {

// The size of a huge page, the unit the functions below round to.
inline constexpr std::size_t kHugePageSize = std::size_t(2) << 20;

// Advises huge pages for the whole 2 MiB pages inside [data, data + size) of a buffer that
// has not been written yet. Does nothing for small buffers or where the system refuses.
void adviseHugePages(void* data, std::size_t size) noexcept;

// Gives the whole pages inside [data, data + size) back to the system; they read as zeros
// afterwards. For a buffer of the caller's own whose content there is never read again;
// does nothing for ranges below a few pages.
void releasePages(void* data, std::size_t size) noexcept;

// Writes zeros over the raw storage [data, data + size), which holds no objects yet, in slices
// side by side on the caller's thread and those of `executor` that are free, after advising
// huge pages: the page faults of a fresh buffer are taken on all cores before the buffer is
// filled on one. Does nothing for buffers below a few megabytes.
void touchFreshPages(void* data, std::size_t size,
                     platform::Executor& executor = platform::ThreadPool::processPool()) noexcept;

// Fresh anonymous memory of at least `size` bytes that starts on a huge-page boundary and is
// advised for huge pages, so that every huge page of it can be one: `data` is null when the
// system has none to give. unmapPages gives it back whole.
struct PageMapping {
    void* data = nullptr;
    std::size_t size = 0; // of the mapping, from data
};
PageMapping mapHugePageAligned(std::size_t size) noexcept;
void unmapPages(const PageMapping& mapping) noexcept;

} // namespace formloom
