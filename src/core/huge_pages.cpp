#include "core/huge_pages.h"

#include "core/parallel_for.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>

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
    // One huge page takes one fault where its small pages take 512, each of which costs more
    // than the system call: any buffer holding a whole one is advised.
    onWholePages(data, size, kHugePageSize, 1,
                 [](void* at, std::size_t bytes) { madvise(at, bytes, MADV_HUGEPAGE); });
}

void releasePages(void* data, std::size_t size) noexcept
{
    onWholePages(data, size, static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)), 16,
                 [](void* at, std::size_t bytes) { madvise(at, bytes, MADV_DONTNEED); });
}

void touchFreshPages(void* data, std::size_t size, platform::Executor& executor) noexcept
{
    adviseHugePages(data, size);
    // In slices of a huge page's size side by side, when the range spans a few of them: the
    // faults are only taken ahead of time, and what is left is taken as the buffer is filled.
    constexpr std::size_t kSlice = kHugePageSize;
    if (data == nullptr || size < 2 * kSlice)
        return;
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
    }
}

PageMapping mapHugePageAligned(std::size_t size) noexcept
{
    constexpr std::size_t kHugePage = kHugePageSize;
    if (size > std::numeric_limits<std::size_t>::max() - 2 * kHugePage)
        return {};
    const std::size_t mapped = (size + 2 * kHugePage - 1) & ~(kHugePage - 1);
    void* memory = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return {};
    const auto begin = reinterpret_cast<std::uintptr_t>(memory);
    const std::uintptr_t aligned = (begin + kHugePage - 1) & ~std::uintptr_t(kHugePage - 1);
    // The part before the boundary is given back at once; the rest is released whole.
    if (aligned > begin)
        ::munmap(memory, aligned - begin);
    const PageMapping mapping{reinterpret_cast<void*>(aligned), mapped - (aligned - begin)};
    adviseHugePages(mapping.data, mapping.size);
    return mapping;
}

void unmapPages(const PageMapping& mapping) noexcept
{
    if (mapping.data != nullptr)
        ::munmap(mapping.data, mapping.size);
}

} // namespace formloom
