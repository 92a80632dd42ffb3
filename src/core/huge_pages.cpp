#include "core/huge_pages.h"

#include "core/parallel_for.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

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

void touchFreshPages(void* data, std::size_t size, platform::Executor& executor) noexcept
{
    constexpr std::size_t kSlice = std::size_t(2) << 20;
    if (data == nullptr || size < 2 * kSlice)
        return;
    adviseHugePages(data, size);
    auto* bytes = static_cast<unsigned char*>(data);
    try {
        parallelFor(
            (size + kSlice - 1) / kSlice,
            [&](std::size_t slice) {
                const std::size_t begin = slice * kSlice;
                std::memset(bytes + begin, 0, std::min(kSlice, size - begin));
            },
            processorCount(), executor);
    } catch (...) {
        // Touching is only ahead of time: what is left is touched as the buffer is filled.
    }
}

} // namespace formloom
