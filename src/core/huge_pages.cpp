#include "core/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace formloom {

void adviseHugePages(void* data, std::size_t size) noexcept
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    // Below a few huge pages the advice saves too little to be worth the system call.
    if (data == nullptr || size < 4 * kHugePage)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t last = (begin + size) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace formloom
