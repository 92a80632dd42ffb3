#include "core/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace formloom {

namespace {

// Calls `act` on the whole `unit`-sized pages inside [data, data + size), when the range
// spans at least `least` such units.
template <typename Act>
void onWholePages(void* data, std::size_t size, std::uintptr_t unit, std::size_t least, Act&& act)
{
    if (data == nullptr || size < least * unit)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + unit - 1) & ~(unit - 1);
    const std::uintptr_t last = (begin + size) & ~(unit - 1);
    if (last > first)
        act(reinterpret_cast<void*>(first), last - first);
}

} // namespace

void adviseHugePages(void* data, std::size_t size) noexcept
{
    // Below a few huge pages the advice saves too little to be worth the system call.
    onWholePages(data, size, std::uintptr_t(2) << 20, 4,
                 [](void* at, std::size_t bytes) { madvise(at, bytes, MADV_HUGEPAGE); });
}

void releasePages(void* data, std::size_t size) noexcept
{
    onWholePages(data, size, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), 16,
                 [](void* at, std::size_t bytes) { madvise(at, bytes, MADV_DONTNEED); });
}

} // namespace formloom
