#pragma once
// Asking the system to back large buffers with huge pages, so that filling a fresh buffer
// takes one page fault per 2 MiB instead of one per 4 KiB.
#include <cstddef>

namespace formloom {

// Advises huge pages for the whole 2 MiB pages inside [data, data + size) of a buffer that
// has not been written yet. Does nothing for small buffers or where the system refuses.
void adviseHugePages(void* data, std::size_t size) noexcept;

} // namespace formloom
